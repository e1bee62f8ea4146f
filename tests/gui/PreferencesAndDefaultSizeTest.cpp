/*
 * Tests what the editor writes outside its window: the shared preferences file, the Default
 * presets rewritten by setDefaultSize, and the opening of the presets folder. setDefaultSize is
 * checked on disk: each Default preset under the presets root, whatever its letter case, is
 * decoded with xmlOf and read with extra and param, and must carry the new window size beside its
 * own parameters, while other files and a folder reached through a symbolic link keep their bytes.
 * The leftover-name rule of DefaultSizeWriter is checked on names alone.
 */
#include "EditorTestFixture.h"

#include "gui/DefaultSizeWriter.h"
#include "gui/EditorPreferences.h"
#include "presets/PresetFile.h"

#include <unistd.h>

TEST_F (EditorTest, PreferencesAreReadAgainBeforeEachWrite)
{
    // Both instances open the same file; with nothing stored the theme is amber and no sky time is
    // set.
    EditorPreferences older (preferencesFile()), newer (preferencesFile());
    EXPECT_EQ (older.theme(), PhosphorThemeType::P3Amber);
    EXPECT_FALSE (older.skyTau().has_value());

    newer.storeTheme (PhosphorThemeType::P1Green);
    // The older instance's write must reread the file first, or it would put back the amber it
    // read at construction.
    older.storeIntensityOffset (-0.25f);   // must not revert the newer instance's theme

    EditorPreferences fresh (preferencesFile());
    EXPECT_EQ (fresh.theme(), PhosphorThemeType::P1Green);
    EXPECT_FLOAT_EQ (fresh.intensityOffset(), -0.25f);

    // 7.0 is out of range; it reads back as the upper limit 1.0.
    older.storeIntensityOffset (7.0f);
    EXPECT_FLOAT_EQ (EditorPreferences (preferencesFile()).intensityOffset(), 1.0f);
}

namespace
{
// The processor's state in the form a host saves it; the Default files below are written from
// these bytes.
juce::MemoryBlock chunkOf (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    // getXmlFromBinary is a protected static member of juce::AudioProcessor; the using-declaration
    // in this local subclass makes it public, so it can be called without a processor. It returns
    // nullptr for data that is not a valid chunk, which the ASSERT_NE checks in the test catch.
    struct Codec : juce::AudioProcessor
    {
        using juce::AudioProcessor::getXmlFromBinary;
    };
    return Codec::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::String extra (const juce::XmlElement& xml, const juce::String& id)
{
    // Returns the value of the first EXTRA child whose id matches; "<missing>" parses as 0, which
    // fails each numeric comparison it meets.
    for (auto* child : xml.getChildWithTagNameIterator ("EXTRA"))
        if (child->getStringAttribute ("id") == id)
            return child->getStringAttribute ("value");
    return "<missing>";
}

juce::String param (const juce::XmlElement& xml, const juce::String& id)
{
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child->getStringAttribute ("value");
    return "<missing>";
}
}   // namespace

TEST_F (EditorTest, SetDefaultSizeRewritesEachDefaultFromItsOwnBytesAndSparesUserFiles)
{
    auto processor = ProcessorHarness::make();
    const auto root = presetsRoot();
    const auto mastering = root.getChildFile ("Mastering");
    ASSERT_TRUE (mastering.createDirectory());

    // Two Defaults with different gains, 1 at the top and 4 in the lower-case "default" in
    // Mastering, so the check can tell each was rewritten from its own bytes.
    ProcessorHarness::setParameter (*processor, ParameterIds::gain, 1.0f);
    ASSERT_TRUE (root.getChildFile ("Default.T73Preset").replaceWithData (chunkOf (*processor).getData(), chunkOf (*processor).getSize()));
    ProcessorHarness::setParameter (*processor, ParameterIds::gain, 4.0f);
    const auto masteringChunk = chunkOf (*processor);
    ASSERT_TRUE (mastering.getChildFile ("default.T73Preset").replaceWithData (masteringChunk.getData(), masteringChunk.getSize()));

    // A user's own preset named with a leading dot, a leftover of an interrupted save, a broken
    // Default, and a link to a folder outside the presets root holding a Default of its own.
    const auto intro = mastering.getChildFile (".Intro.T73Preset");
    // A dot-named user preset that must survive as it is.
    ASSERT_TRUE (intro.replaceWithData (masteringChunk.getData(), masteringChunk.getSize()));
    // Two leftovers of interrupted saves, one in each naming form the leftover test below accepts;
    // both must be gone afterwards.
    const auto leftover = mastering.getChildFile (".Song.T73Preset.tmp0a1b2c");
    ASSERT_TRUE (leftover.replaceWithText ("half"));
    const auto juceLeftover = root.getChildFile (".Song_temp3f2a91.T73Preset");
    ASSERT_TRUE (juceLeftover.replaceWithText ("half"));
    const auto broken = root.getChildFile ("Broken/Default.T73Preset");
    ASSERT_TRUE (broken.getParentDirectory().createDirectory());
    // A Default that is not a valid chunk must be left with its text unchanged.
    ASSERT_TRUE (broken.replaceWithText ("not a chunk"));

    const auto outside = home.getChildFile ("elsewhere");
    ASSERT_TRUE (outside.createDirectory());
    const auto outsideDefault = outside.getChildFile ("Default.T73Preset");
    ASSERT_TRUE (outsideDefault.replaceWithText ("someone else's"));
    // Linked points to a folder outside the presets root; the Default behind it must not be
    // rewritten.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), root.getChildFile ("Linked").getFullPathName().toRawUTF8()), 0);

    auto editor = openEditor (*processor);
    // 1000 x 740 is the size expected in both Defaults and in the processor.
    editor->setSize (1000, 740);
    editor->setDefaultSize();

    auto top = xmlOf (root.getChildFile ("Default.T73Preset"));
    auto sub = xmlOf (mastering.getChildFile ("default.T73Preset"));
    ASSERT_NE (top, nullptr);
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (extra (*top, ExtraIds::windowWidth).getDoubleValue(), 1000.0);
    EXPECT_EQ (extra (*top, ExtraIds::windowHeight).getDoubleValue(), 740.0);
    EXPECT_EQ (extra (*sub, ExtraIds::windowWidth).getDoubleValue(), 1000.0);
    EXPECT_EQ (param (*top, ParameterIds::gain).getFloatValue(), 1.0f) << "each Default keeps its own settings";
    EXPECT_EQ (param (*sub, ParameterIds::gain).getFloatValue(), 4.0f);

    EXPECT_TRUE (intro.existsAsFile());
    EXPECT_FALSE (leftover.exists());
    EXPECT_FALSE (juceLeftover.exists());
    EXPECT_EQ (broken.loadFileAsString(), "not a chunk");
    EXPECT_EQ (outsideDefault.loadFileAsString(), "someone else's");

    EXPECT_EQ ((int) processor->getExtraPropertyValue ("EXTRA", ExtraIds::windowWidth).getValue(), 1000);
    // The host refresh is requested at once, and the editor's refresh timer takes the request,
    // bringing the counter back to 0.
    EXPECT_EQ (processor->hostRefreshRequested.load(), 1);
    editor->timerCallback (PluginEditor::refreshTimerId);
    EXPECT_EQ (processor->hostRefreshRequested.load(), 0);
}

TEST (DefaultSizeWriter, OnlyTheStoragesOwnTemporaryNamesAreLeftovers)
{
    // As the cases show, a leftover starts with a dot and either ends in ".tmp" plus six
    // characters or has "_temp" plus hex digits, with or without " (2)", before ".T73Preset"; the
    // false cases lack the dot, have five characters, or have no hex after "_temp".
    const std::pair<const char*, bool> cases[] = {
        { ".Song.T73Preset.tmp0a1b2c", true },
        { ".Default_temp1a2b3c4d.T73Preset", true },
        { ".Default_temp1a2b (2).T73Preset", true },
        { ".Intro.T73Preset", false },
        { ".hidden_template.T73Preset", false },
        { "Song.T73Preset.tmp0a1b2c", false },
        { ".Song.T73Preset.tmp0a1b2", false },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (DefaultSizeWriter::isLeftoverTemporary (juce::File ("/x").getChildFile (name)), expected) << name;
}

TEST_F (EditorTest, OpenPresetFolderOnlyWhenItExists)
{
    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);
    // With the folder gone openPresetFolder opens nothing; once it exists, seams.openedFiles
    // records exactly one opening, of the root.
    presetsRoot().deleteRecursively();
    seams.openedFiles.clear();
    editor->openPresetFolder();
    EXPECT_TRUE (seams.openedFiles.empty());

    ASSERT_TRUE (presetsRoot().createDirectory());
    editor->openPresetFolder();
    ASSERT_EQ (seams.openedFiles.size(), 1u);
    EXPECT_EQ (seams.openedFiles[0], presetsRoot());
}
