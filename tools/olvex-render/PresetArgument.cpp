/*
 * Turns a --preset argument into a preset file, loads such a file into a processor, and prints the
 * library for --list-presets. resolvePresetArgument tries the argument as a path first and only
 * then as a library name. Its result goes to loadPresetInto, which applies the file's state chunk
 * to the processor. Failures come back as strings, and an empty string means success.
 */
#include "PresetArgument.h"

#include "engine/PluginProcessor.h"
#include "engine/PluginState.h"
#include "presets/PresetFavourites.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetLocations.h"
#include "presets/PresetNames.h"

namespace OlvexRender
{
juce::File resolvePresetArgument (const juce::String& argument, const juce::File& asPath,
                                  const juce::File& root, juce::String& error)
{
    // An existing path wins over a library name, so a file in the working directory with the same
    // text shadows a preset of that name.
    if (asPath.exists())
        return asPath;

    auto name = argument;

    // The extension is dropped, so a name typed with the preset extension finds the same preset as
    // the bare name.
    if (name.endsWith (PresetFile::extension))
        name = name.dropLastCharacters (PresetFile::extensionLength);

    const auto inLibrary = PresetNames::resolveStoredName (name, root);

    // An empty File back is taken as a name the library's rules refuse; a File that does not exist
    // is a valid name with no preset behind it.
    if (inLibrary == juce::File())
        error = "no such file, and not a preset name of the library (names like Mastering/Loud, inside " + root.getFullPathName() + ")";
    else if (! inLibrary.exists())
        error = "no such file, and no such preset in the library at " + root.getFullPathName();

    // Callers must check error: an empty File comes back whenever an error was set.
    return error.isEmpty() ? inLibrary : juce::File();
}

juce::String loadPresetInto (PluginProcessor& processor, const juce::File& file)
{
    const auto read = PresetFile::read (file);

    if (! read.ok())
        return read.error;

    // The processor ignores a chunk it cannot read; a preset the user names must not be ignored
    // silently. The same checked reader the processor uses tells whether the chunk was applied.
    if (! PluginState::restore (processor.getParameterTree(), read.data.getData(), (int) read.data.getSize()))
        return "not a T73 Olvex preset (no readable state chunk in it)";

    return {};
}

juce::String describeLibrary (const juce::File& root)
{
    if (! root.isDirectory())
        return "No preset library at " + root.getFullPathName() + "\n";

    // The favourites come from the plug-in's own settings file, so the stars match the ones the
    // plug-in marks.
    const PresetFavourites favourites (PresetLocations::settingsFileFor (PresetLocations::presetSettingsOptions()));
    return PresetLibrary::describeTree (root, favourites.getPaths()) + "(* marks a favourite)\n";
}
}   // namespace OlvexRender
