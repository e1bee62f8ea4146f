#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The favourites: an ordered list of absolute preset paths, kept in the presets settings file
    under "favoritePresets" as one text with a line feed between the paths.

    Several plug-in instances (usually in one session, sometimes in several processes) share the
    file. Every change therefore re-reads the file and writes it at once, inside a lock that holds
    across threads and processes, so one instance never reverts what another has just added.
    Paths are compared exactly: on a case-sensitive file system two spellings are two files. */
class PresetFavourites
{
public:
    /** The settings file, normally PresetLocations::settingsFileFor (presetSettingsOptions()). */
    explicit PresetFavourites (const juce::File& settingsFile);

    /** Reads the list again: lines split at line feeds (a carriage return before one is dropped),
        blank lines and later duplicates left out. */
    void load();

    /** The list as last read or written. */
    const juce::StringArray& getPaths() const noexcept { return paths; }

    bool contains (const juce::String& path) const { return paths.contains (path); }

    /** Appends the path unless present; false when the file could not be written. */
    bool add (const juce::String& path);

    /** Removes the path; false when the file could not be written. */
    bool remove (const juce::String& path);

    /** Replaces oldPath by newPath in place (a renamed or moved preset); no change when oldPath is
        not a favourite. */
    bool replace (const juce::String& oldPath, const juce::String& newPath);

    /** Removes the path when present, else adds it. */
    bool toggle (const juce::String& path);

    const juce::File& getSettingsFile() const noexcept { return settingsFile; }

    static constexpr const char* key = "favoritePresets";

private:
    bool change (const std::function<void (juce::StringArray&)>& edit);
    static juce::StringArray parse (const juce::String& text);

    juce::File settingsFile;
    juce::StringArray paths;
};
