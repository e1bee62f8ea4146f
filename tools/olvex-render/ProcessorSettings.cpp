/*
 * Builds the state chunk every render starts from, inside a processor that lives only for this
 * call, and sets single parameters by plain value. The order is the plug-in's defaults, then the
 * preset, then bypass, then the command-line parameters, so each step overrides the ones before
 * it. The first error stops the build and returns before state is touched.
 */
#include "ProcessorSettings.h"

#include "PathSafety.h"
#include "PresetArgument.h"
#include "presets/PresetLocations.h"

#include "engine/PluginState.h"

#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"

#include <cmath>

namespace OlvexRender
{
juce::String setParameter (PluginProcessor& processor, const ParameterOption& option, float plainValue)
{
    // Only a ranged parameter has a range to snap to and check; an unknown id, or a parameter of
    // another type, gives the "no such parameter" error.
    auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameterTree().getParameter (option.id));
    if (param == nullptr)
        return juce::String (option.flag) + ": the plug-in has no such parameter";

    // Snapped to the parameter's step first, as the help says, so 12.04 is 12.0 and within range.
    const auto& range = param->getNormalisableRange();
    if (range.interval > 0.0f)
    {
        // Example: start -12, interval 0.1, value 12.04 gives (24.04 / 0.1) = 240.4 steps, rounded
        // to 240, and so -12 + 24.0 = 12.0.
        const double steps = std::round (((double) plainValue - (double) range.start) / (double) range.interval);
        plainValue = (float) ((double) range.start + steps * (double) range.interval);
    }
    // The 1e-4 tolerance absorbs float error left by snapping; written as a negated test, it also
    // refuses a NaN, since both comparisons are then false.
    if (! (plainValue >= range.start - 1.0e-4f && plainValue <= range.end + 1.0e-4f))
    {
        const juce::String unit = juce::String (option.unit).isEmpty() ? juce::String() : " " + juce::String (option.unit);
        return juce::String (option.flag) + " " + juce::String (plainValue) + ": out of range (" + param->getName (64) + " takes " + juce::String (range.start) + " to " + juce::String (range.end) + unit + ")";
    }

    // The tolerated overshoot is clamped back into range before normalising, so convertTo0to1
    // never sees a value past either end.
    param->setValueNotifyingHost (param->convertTo0to1 (juce::jlimit (range.start, range.end, plainValue)));
    return {};
}

juce::String buildSettingsState (const Options& options, juce::MemoryBlock& state)
{
    PluginProcessor processor;

    if (options.preset != juce::File())
    {
        // The text as typed is kept for messages and for the name lookup; the full path stands in
        // when no text was recorded.
        const auto typed = options.presetArgument.isNotEmpty() ? options.presetArgument : options.preset.getFullPathName();
        juce::String error;
        const auto file = resolvePresetArgument (typed, options.preset, PresetLocations::presetsRoot(), error);

        if (error.isEmpty())
        {
            // A directory, FIFO or device named by --preset is refused before anything is read
            // from it.
            if (const auto kind = PathSafety::kindOf (file); kind != PathSafety::Kind::regular)
                error = "is " + PathSafety::describeKind (kind) + ", not a preset file";
            else
                error = loadPresetInto (processor, file);
        }

        if (error.isNotEmpty())
            return "--preset " + typed + ": " + error;
    }

    if (options.bypass)
        if (auto* bypass = processor.getParameterTree().getParameter (ParameterIds::bypass))
            bypass->setValueNotifyingHost (1.0f);

    for (const auto& setting : options.parameters)
    {
        const auto error = setParameter (processor, *setting.option, setting.value);
        if (error.isNotEmpty())
            return error;
    }

    // The block is emptied first so that it ends up holding only the processor's state bytes.
    state.reset();
    processor.getStateInformation (state);
    return {};
}
}   // namespace OlvexRender
