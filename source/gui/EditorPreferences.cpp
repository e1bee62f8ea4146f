/*
 * Reads and writes the shared display settings in a PropertiesFile. Each getter falls back to a
 * default on a missing or unusable value, and every write goes through store, which reloads the
 * file before setting its one key.
 */
#include "EditorPreferences.h"

#include "presets/PresetLocations.h"

#include <cmath>

EditorPreferences::EditorPreferences() :
    file (PresetLocations::openSettings (PresetLocations::editorPreferencesOptions()))
{
}

EditorPreferences::EditorPreferences (const juce::File& f) :
    file (std::make_unique<juce::PropertiesFile> (f, PresetLocations::editorPreferencesOptions()))
{
}

PhosphorThemeType EditorPreferences::theme() const
{
    // Only a stored 1 gives green; 0, a missing key or any other number give amber.
    return file->getIntValue (themeKey, 0) == 1 ? PhosphorThemeType::P1Green : PhosphorThemeType::P3Amber;
}

float EditorPreferences::intensityOffset() const
{
    const auto v = file->getDoubleValue (intensityKey, 0.0);
    // Non-finite values read as 0; others are clamped, so a stored 2.5 becomes 1.0.
    return std::isfinite (v) ? (float) juce::jlimit (-1.0, 1.0, v) : 0.0f;
}

std::optional<double> EditorPreferences::skyTau() const
{
    if (! file->containsKey (skyTauKey))
        return std::nullopt;

    // The value is passed through unclamped; only an absent or non-finite entry gives nothing.
    const auto v = file->getDoubleValue (skyTauKey, 1.0);
    if (! std::isfinite (v))
        return std::nullopt;
    return v;
}

void EditorPreferences::storeTheme (PhosphorThemeType type)
{
    store (themeKey, type == PhosphorThemeType::P1Green ? 1 : 0);
}

void EditorPreferences::storeIntensityOffset (float offset)
{
    store (intensityKey, juce::jlimit (-1.0, 1.0, (double) offset));
}

void EditorPreferences::store (const juce::String& key, const juce::var& value)
{
    // Another instance may have written since this one read the file: take its keys first.
    if (file->getFile().existsAsFile())
        file->reload();

    file->setValue (key, value);
    file->saveIfNeeded();
}
