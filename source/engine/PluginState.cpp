/*
 * Turns the parameter tree into the saved state chunk and back, and keeps non-parameter settings
 * as typed children holding "id" and "value". write works on a copy: MATCH is forced to 0, every
 * "ABSlots" child is removed, and the XML goes into JUCE's binary wrapper. restore passes the
 * bytes, plus the ranges from parameterSpecs, to StateChunk::read, and swaps in the whole tree
 * only when the result is valid.
 */
#include "PluginState.h"

#include "ParameterIds.h"

namespace PluginState
{
void write (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData)
{
    auto copy = state.copyState();

    // Host projects and presets never store MATCH engaged: its capture belongs to the programme
    // that was playing when it was pressed.
    for (auto child : copy)
        if (child.getProperty ("id").toString() == ParameterIds::match)
            child.setProperty ("value", 0, nullptr);

    // The child is looked up again after each removal, so every "ABSlots" child goes, not just the
    // first.
    for (auto child = copy.getChildWithName ("ABSlots"); child.isValid(); child = copy.getChildWithName ("ABSlots"))
        copy.removeChild (child, nullptr);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

std::vector<StateChunk::ParameterSpec> parameterSpecs (juce::AudioProcessorValueTreeState& state)
{
    std::vector<StateChunk::ParameterSpec> specs;

    for (auto* p : state.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        // Skips parameters that are not ranged or that this tree does not own.
        if (ranged == nullptr || state.getParameter (ranged->paramID) != ranged)
            continue;

        const auto& range = ranged->getNormalisableRange();
        // The default is kept in real units, not normalised: a 0.5 default on a linear range from
        // -12 to 6 becomes -3.
        specs.push_back ({ ranged->paramID, range.start, range.end,
                           ranged->convertFrom0to1 (ranged->getDefaultValue()) });
    }

    return specs;
}

bool restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    auto tree = StateChunk::read (data, sizeInBytes, state.state.getType(), parameterSpecs (state));

    if (! tree.isValid())
        return false;

    state.replaceState (tree);
    return true;
}

void setExtraProperty (juce::AudioProcessorValueTreeState& state, const juce::var& value,
                       const juce::String& id, const juce::String& childType)
{
    bool found = false;

    for (auto child : state.state)
    {
        if (child.hasType (childType) && child.getProperty ("id").toString() == id)
        {
            child.setProperty ("value", value, state.undoManager);
            found = true;
        }
    }

    if (! found)
    {
        juce::ValueTree child (childType);
        // These sets need no undo entry; the append below records the new child as one undoable
        // step.
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.state.appendChild (child, state.undoManager);
    }
}

juce::Value getExtraPropertyValue (juce::AudioProcessorValueTreeState& state,
                                   const juce::String& childType, const juce::String& id)
{
    for (auto child : state.state)
        if (child.hasType (childType) && child.getProperty ("id").toString() == id)
            return child.getPropertyAsValue ("value", state.undoManager);

    return {};
}
}
