#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

class PluginProcessor;

/** The settings every file is rendered with, held as the processor's own state chunk (the bytes a
    host project or a preset file holds), so each file's processor starts from exactly the same state. */
namespace OlvexRender
{
/** The plug-in's defaults, then --preset, then --bypass and the parameter options in order.
    Checks each value against the parameter's range. Call on the message thread. Returns an
    error text (one line) or "". */
juce::String buildSettingsState (const Options& options, juce::MemoryBlock& state);

/** Sets one parameter by its plain value, as an attachment would. Returns an error text or "". */
juce::String setParameter (PluginProcessor& processor, const ParameterOption& option, float plainValue);
}   // namespace OlvexRender
