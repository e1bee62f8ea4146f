/*
 * Turns typed text into usable file names and maps between preset files and the names stored in
 * the state. sanitise filters characters, trims, and cuts by UTF-8 bytes through cutToBytes.
 * storedNameFor and resolveStoredName go in opposite directions, the latter checking that a name
 * from any state stays inside the root before it yields a file. displayNameFor only cuts the last
 * segment for showing and never touches the disk.
 */
#include "PresetNames.h"

#include "FileSafety.h"
#include "PresetFile.h"

namespace PresetNames
{
namespace
{
    bool isRemoved (juce::juce_wchar c)
    {
        // Code points below 0x20 and 0x7f are control characters, removed along with the listed
        // file-name characters.
        return c < 0x20 || c == 0x7f || juce::String ("\"#@,;:<>*^|?\\/").containsChar (c);
    }

    /** Cuts text to at most maxBytes of UTF-8 without splitting a character. */
    juce::String cutToBytes (const juce::String& text, int maxBytes)
    {
        juce::String result;
        int bytes = 0;

        // Walks by character, so a multi-byte character is kept whole or dropped: with maxBytes 5,
        // "abcdé" gives "abcd", since é needs two bytes and 4 + 2 > 5.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            const auto size = (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);

            if (bytes + size > maxBytes)
                break;

            bytes += size;
            result += juce::String::charToString (c);
        }

        return result;
    }
}   // namespace

juce::String sanitise (const juce::String& typedText)
{
    juce::String kept;

    for (auto p = typedText.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); ! isRemoved (c))
            kept += juce::String::charToString (c);

    // White space is trimmed first, then leading and trailing full stops and spaces: " ..take. "
    // becomes "take".
    auto name = kept.trim().trimCharactersAtStart (". ").trimCharactersAtEnd (". ");

    if ((int) name.getNumBytesAsUTF8() > maxNameBytes)
        name = cutToBytes (name, maxNameBytes).trimCharactersAtEnd (". ");

    return name;
}

juce::String storedNameFor (const juce::File& presetFile, const juce::File& root)
{
    const auto relative = presetFile.getRelativePathFrom (root).replaceCharacter ('\\', '/');

    // Only our own spelling of the extension is dropped: a name that kept "take.t73preset"'s
    // extension would be read back as "take.t73preset.T73Preset", a file that does not exist.
    if (relative.endsWith (PresetFile::extension))
        return relative.dropLastCharacters (PresetFile::extensionLength);

    return relative;
}

juce::File resolveStoredName (const juce::String& storedName, const juce::File& root)
{
    // Each of these shapes could name a place outside root, so it is refused before any file is
    // built.
    if (storedName.isEmpty() || storedName.containsChar ('\\') || storedName.startsWithChar ('/') || storedName.containsChar (0) || juce::File::isAbsolutePath (storedName))
        return {};

    // Only whole "." or ".." segments are refused; "a..b" is an ordinary name.
    for (const auto& segment : juce::StringArray::fromTokens (storedName, "/", {}))
        if (segment == ".." || segment == ".")
            return {};

    auto file = root.getChildFile (storedName + PresetFile::extension);

    // A name that kept another spelling of the extension ("take.t73preset") names that file.
    if (! file.exists() && storedName.endsWithIgnoreCase (PresetFile::extension))
        file = root.getChildFile (storedName);

    // isAChildOf compares the paths as written; the FileSafety check is the one that goes by where
    // links lead.
    if (! file.isAChildOf (root) || ! FileSafety::isInsideOrSame (file, root))
        return {};

    return file;
}

juce::String displayNameFor (const juce::String& storedName)
{
    // -1 when neither separator occurs, so the whole name is the leaf: "Drums/Kick" gives "Kick",
    // and "Kick" stays "Kick".
    const auto lastSeparator = juce::jmax (storedName.lastIndexOfChar ('/'), storedName.lastIndexOfChar ('\\'));
    auto leaf = storedName.substring (lastSeparator + 1);

    // Unlike storedNameFor this drops any spelling of the extension, since it only changes what is
    // shown.
    if (leaf.endsWithIgnoreCase (PresetFile::extension))
        leaf = leaf.dropLastCharacters (PresetFile::extensionLength);

    return leaf;
}
}   // namespace PresetNames
