// Typed names and stored names: what becomes a file name, and which stored names may act on files.
#include "PresetTestRig.h"

#include "presets/PresetNames.h"

using namespace PresetTestRig;

TEST (PresetNames, SanitisedNames)
{
    const auto e300 = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 150);   // 300 bytes of "é"

    const struct
    {
        juce::String typed, expected;
    } cases[] {
        { "My Preset ", "My Preset" },
        { "a/b:c", "abc" },
        { "...", "" },
        { "  ", "" },
        { "../../etc/passwd", "etcpasswd" },
        { ".hidden", "hidden" },   // would vanish from the listings
        { " . .x", "x" },
        { "Line\nbreak\ttab\x7f", "Linebreaktab" },   // a line feed would split the favourites list
        { "Rock & Roll (2)", "Rock & Roll (2)" },
        { "back\\slash|pipe?", "backslashpipe" },
        { "ends in dots...", "ends in dots" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetNames::sanitise (c.typed), c.expected) << c.typed;

    // Cut in bytes at a character boundary, with room for " (n)", the extension and a temporary suffix.
    const auto cut = PresetNames::sanitise (e300);
    EXPECT_LE ((int) cut.getNumBytesAsUTF8(), PresetNames::maxNameBytes);
    EXPECT_TRUE (e300.startsWith (cut));
    EXPECT_EQ (cut.length(), PresetNames::maxNameBytes / 2);
    EXPECT_LE (1 + cut.getNumBytesAsUTF8() + 8 + 10 + 10, 255u);
}

TEST (PresetNames, StoredNamesActOnlyInsideTheRoot)
{
    TempFolder temp;
    const auto root = temp.folder.getChildFile ("Presets");
    root.getChildFile ("Mastering").createDirectory();
    ASSERT_TRUE (root.getChildFile ("Mastering/Loud.T73Preset").create());
    ASSERT_TRUE (root.getChildFile ("take.t73preset").create());
    ASSERT_TRUE (temp.folder.getChildFile ("Outside.T73Preset").create());
    ASSERT_TRUE (temp.folder.getChildFile ("OutsideFolder/x.T73Preset").create());
    ASSERT_TRUE (temp.folder.getChildFile ("OutsideFolder").createSymbolicLink (root.getChildFile ("Escape"), true));

    const struct
    {
        juce::String stored;
        juce::File expected;
    } cases[] {
        { "Default", root.getChildFile ("Default.T73Preset") },
        { "Mastering/Loud", root.getChildFile ("Mastering/Loud.T73Preset") },
        { "take.t73preset", root.getChildFile ("take.t73preset") },   // the real, lower-case file
        { "../Outside", {} },
        { "Mastering/../../Outside", {} },
        { "..\\Outside", {} },
        { "/etc/passwd", {} },
        { "Escape/x", {} },   // through a link to a folder outside
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetNames::resolveStoredName (c.stored, root), c.expected) << c.stored;

    // The stored name of a lower-case file keeps its extension, so it reads back to that file.
    const auto lower = root.getChildFile ("take.t73preset");
    EXPECT_EQ (PresetNames::storedNameFor (lower, root), "take.t73preset");
    EXPECT_EQ (PresetNames::resolveStoredName (PresetNames::storedNameFor (lower, root), root), lower);
    EXPECT_EQ (PresetNames::storedNameFor (root.getChildFile ("Mastering/Loud.T73Preset"), root), "Mastering/Loud");
    EXPECT_EQ (PresetNames::displayNameFor ("Mastering/Loud"), "Loud");
    EXPECT_EQ (PresetNames::displayNameFor ("take.t73preset"), "take");
}
