#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** Where presets and the per-user settings files live.

    macOS and Windows: the presets below the machine-wide shared documents folder
    ("Verndale/T73 Olvex/Presets"), the settings files in the user's application-support folder.
    Linux: JUCE's shared documents folder is /opt there, which a user cannot write, and its
    settings files would land in ~/Verndale; so the presets live in
    $XDG_DATA_HOME/Verndale/T73 Olvex/Presets (~/.local/share/...) and the settings files in
    $XDG_CONFIG_HOME/Verndale/T73 Olvex (~/.config/...).

    The root can be replaced for the whole process (tests, the renderer) with setRootOverride or
    the environment variable OLVEX_PRESETS_ROOT. */
namespace PresetLocations
{
inline constexpr const char* makerFolder = "Verndale";
inline constexpr const char* productName = "T73 Olvex";

/** The presets root: the override when one is set, else the platform's place. */
juce::File presetsRoot();

/** The platform's place, ignoring any override. */
juce::File platformPresetsRoot();

/** Replaces the root for the whole process; an empty file removes the override. */
void setRootOverride (const juce::File& root);

/** Options of the presets settings file ("favoritePresets") and of the editor's preferences. */
juce::PropertiesFile::Options presetSettingsOptions();
juce::PropertiesFile::Options editorPreferencesOptions();

/** The file for such options: on Linux below the XDG configuration folder, elsewhere JUCE's. */
juce::File settingsFileFor (const juce::PropertiesFile::Options& options);

/** Opens a settings file at settingsFileFor (options). */
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options);

/** Whether a new processor starts from the Default preset (on by default). The renderer and the
    tests switch it off so that a user's own Default never changes what they compute. */
void setStartFromDefaultPreset (bool shouldStart);
bool startsFromDefaultPreset();
}   // namespace PresetLocations
