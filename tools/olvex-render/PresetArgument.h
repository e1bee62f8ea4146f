#pragma once

#include <juce_core/juce_core.h>

class PluginProcessor;

/** --preset and --list-presets: presets named by file or by their name in the user's library. */
namespace OlvexRender
{
/** The file a --preset argument names: the file at that path when one exists, else the preset of
    that name in the library below root ("Mastering/Loud", with or without the extension), by the
    plug-in's rules (nothing outside the library). Sets an error line when there is neither. */
juce::File resolvePresetArgument (const juce::String& argument, const juce::File& asPath,
                                  const juce::File& root, juce::String& error);

/** Reads the preset file through the plug-in's checked reader into the processor; an error line
    (without the "--preset NAME: " prefix) when it is no readable preset. */
juce::String loadPresetInto (PluginProcessor& processor, const juce::File& file);

/** The library below root as a tree, favourites marked with "*". */
juce::String describeLibrary (const juce::File& root);
}   // namespace OlvexRender
