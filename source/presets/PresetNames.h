#pragma once

#include <juce_core/juce_core.h>

/** Names of presets and folders: turning typed text into a file name, and the stored preset name
    (the state's "vd_t73_presetname": the file's path below the presets root without extension). */
namespace PresetNames
{
/** Longest name in UTF-8 bytes. File systems allow 255 bytes per name; a saved preset also needs
    room for " (n)", the extension and the suffix of its temporary file. */
inline constexpr int maxNameBytes = 200;

/** A typed text as a preset or folder name; empty when nothing usable is left. Trims white space,
    removes the characters JUCE's createLegalFileName removes (" # @ , ; : < > * ^ | ? \ /),
    control characters (U+0000 to U+001F and U+007F), leading full stops and spaces (a hidden
    file would vanish from the listings) and trailing ones, and cuts the name to maxNameBytes at
    a character boundary. */
juce::String sanitise (const juce::String& typedText);

/** The stored name of a preset file: its path relative to root with "/" separators, the
    extension's ten characters dropped. */
juce::String storedNameFor (const juce::File& presetFile, const juce::File& root);

/** The file a stored name refers to, when it lies inside root: root + name, or + name and the
    extension when the name has none of its own (a lower-case extension stays as it is on disk).
    Invalid (juce::File()) for a name with "..", a backslash, an absolute path, or one that leads
    outside the root through a link: such a name comes from a state made elsewhere, and acting on
    it would touch files outside the library. */
juce::File resolveStoredName (const juce::String& storedName, const juce::File& root);

/** The displayed name: the last segment of the stored name (after "/" or "\"). */
juce::String displayNameFor (const juce::String& storedName);
}   // namespace PresetNames
