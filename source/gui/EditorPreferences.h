#pragma once

#include "PhosphorTheme.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

/** The user's display preferences, shared by every instance of the plug-in: theme, brightness and
    the sky reference's smoothing time. One small XML settings file per user.

    Several editors (of several instances, even several hosts) hold this file open at once, so
    each change re-reads the file before writing its one key: a change made elsewhere since this
    editor opened is kept, never reverted from an older copy. */
class EditorPreferences
{
public:
    /** The per-user file (on Linux $XDG_CONFIG_HOME/Verndale/T73 Olvex/T73 Olvex_Preferences.settings). */
    EditorPreferences();
    /** A given file (tests). */
    explicit EditorPreferences (const juce::File& file);

    static constexpr const char* themeKey = "theme";
    static constexpr const char* intensityKey = "intensityOffset";
    static constexpr const char* skyTauKey = "skyTau";

    PhosphorThemeType theme() const;
    float intensityOffset() const;
    /** The smoothing time only when the user's file holds one; nothing otherwise. */
    std::optional<double> skyTau() const;

    void storeTheme (PhosphorThemeType type);
    void storeIntensityOffset (float offset);

    juce::File getFile() const { return file->getFile(); }

private:
    void store (const juce::String& key, const juce::var& value);

    std::unique_ptr<juce::PropertiesFile> file;

    JUCE_DECLARE_NON_COPYABLE (EditorPreferences)
};
