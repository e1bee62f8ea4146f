#pragma once

#include <juce_core/juce_core.h>

/** One preset file on disk: its extension and name rules, reading it safely and writing it so that
    a failed write never damages what was there.

    A preset file holds exactly the state chunk the processor writes for the host. Files arrive
    from anywhere (other machines, downloads, a folder shared by a colleague), so reading refuses
    anything but a regular file of sensible size before it opens the file: a FIFO named like a
    preset would block the reader, a device or a huge file would exhaust memory. */
namespace PresetFile
{
inline constexpr const char* extension = ".T73Preset";

/** Length of the extension, the characters the stored preset name drops from a relative path. */
inline constexpr int extensionLength = 10;

inline constexpr const char* defaultName = "Default";

/** A state chunk of ours is a few kilobytes; nothing larger is read. */
inline constexpr juce::int64 maxBytes = 1 << 20;

/** Has the preset extension, compared ignoring case. */
bool hasPresetExtension (const juce::File& file);

/** The name without extension is "Default", ignoring case: such a preset is protected. */
bool isDefaultPreset (const juce::File& file);

/** The bytes of a preset file, or an error text ("not a regular file", "larger than 1 MB",
    "cannot be read") when the file must not or cannot be read. Checks the kind and size of the
    file before reading, and again on the opened file. */
struct ReadResult
{
    juce::MemoryBlock data;
    juce::String error;   ///< empty on success
    bool ok() const noexcept { return error.isEmpty(); }
};

ReadResult read (const juce::File& file);

/** Writes the bytes to a hidden temporary sibling first and renames it over the target only
    once every byte is on disk, so a failed write (full disk, read-only folder) leaves the old
    file as it was. Returns false on any failure, with no temporary file left behind. */
bool writeAtomically (const juce::File& target, const juce::MemoryBlock& data);

/** As writeAtomically, but never replaces an existing file: fails when target exists, also
    when it appears while writing. */
bool writeNew (const juce::File& target, const juce::MemoryBlock& data);
}   // namespace PresetFile
