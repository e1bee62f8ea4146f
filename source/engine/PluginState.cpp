#include "PluginState.h"

#include "ParameterIds.h"

namespace PluginState
{
void write (juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destData)
{
    auto copy = state.copyState();

    for (auto child : copy)
        if (child.getProperty ("id").toString() == ParameterIds::match)
            child.setProperty ("value", 0, nullptr);

    for (auto child = copy.getChildWithName ("ABSlots"); child.isValid(); child = copy.getChildWithName ("ABSlots"))
        copy.removeChild (child, nullptr);

    if (auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void restore (juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    for (auto child = tree.getChildWithName ("ABSlots"); child.isValid(); child = tree.getChildWithName ("ABSlots"))
        tree.removeChild (child, nullptr);

    state.replaceState (tree);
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
