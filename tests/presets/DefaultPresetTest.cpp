// The Default preset: created and loaded by a fresh instance, protected, and never trusted when broken.
#include "PresetTestRig.h"

#include "engine/PluginState.h"
#include "presets/DefaultPreset.h"
#include "presets/PresetLocations.h"

using namespace PresetTestRig;

namespace
{
/** Processors built inside this scope start from the Default preset of the given root. */
struct StartFromDefault
{
    explicit StartFromDefault (const juce::File& root)
    {
        PresetLocations::setRootOverride (root);
        PresetLocations::setStartFromDefaultPreset (true);
    }

    ~StartFromDefault()
    {
        PresetLocations::setStartFromDefaultPreset (false);
        PresetLocations::setRootOverride (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Presets"));
    }
};
}   // namespace

TEST (DefaultPreset, FreshInstanceCreatesAndLoadsIt)
{
    TempFolder temp;
    const auto root = temp.folder.getChildFile ("no/such/Presets");
    const StartFromDefault scope (root);

    {
        PluginProcessor fresh;
        const auto file = root.getChildFile ("Default.T73Preset");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (extra (fresh, "vd_t73_presetname"), "Default");
        EXPECT_EQ ((double) fresh.getExtraPropertyValue ("EXTRA", "vd_t73_wwidth").getValue(), 780.0);
        EXPECT_EQ ((double) fresh.getExtraPropertyValue ("EXTRA", "vd_t73_wheight").getValue(), 530.0);

        // The file names itself and holds the window size.
        PluginProcessor reader;
        const auto read = PresetFile::read (file);
        ASSERT_TRUE (PluginState::restore (reader.getParameterTree(), read.data.getData(), (int) read.data.getSize()));
        EXPECT_EQ (extra (reader, "vd_t73_presetname"), "Default");
        EXPECT_EQ ((int) reader.getExtraPropertyValue ("EXTRA", "vd_t73_wwidth").getValue(), 780);
    }

    // The user's own Default is what the next instance starts from.
    {
        PluginProcessor helper;
        helper.setExtraProperty ("Default", "vd_t73_presetname");
        const auto chunk = chunkWith (helper, "vd_t73_gain_s", 5.0f);
        ASSERT_TRUE (root.getChildFile ("Default.T73Preset").replaceWithData (chunk.getData(), chunk.getSize()));

        PluginProcessor next;
        EXPECT_FLOAT_EQ (parameterValue (next, "vd_t73_gain_s"), 5.0f);

        // Under AAX the editor does it, once, on a state without EXTRA entries.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
        PluginProcessor aax;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_FLOAT_EQ (parameterValue (aax, "vd_t73_gain_s"), 0.0f);
        EXPECT_TRUE (DefaultPreset::editorMustEnsure (aax));
        DefaultPreset::ensure (root, aax);
        EXPECT_FLOAT_EQ (parameterValue (aax, "vd_t73_gain_s"), 5.0f);
        EXPECT_FALSE (DefaultPreset::editorMustEnsure (aax));
    }
}

TEST (DefaultPreset, AnySpellingCountsAndABrokenOneIsRewritten)
{
    TempFolder temp;
    const auto root = temp.folder;
    PluginProcessor helper;

    // A valid "DEFAULT" (extension in any case too) stops a second one from being created, and is loaded.
    {
        const auto chunk = chunkWith (helper, "vd_t73_gain_s", -3.0f);
        ASSERT_TRUE (root.getChildFile ("DEFAULT.t73preset").replaceWithData (chunk.getData(), chunk.getSize()));
        PluginProcessor p;
        DefaultPreset::ensure (root, p);
        EXPECT_FLOAT_EQ (parameterValue (p, "vd_t73_gain_s"), -3.0f);
        EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }

    // An empty or unreadable Default (a write that failed half-way) counts as missing and is
    // written again under its own spelling; it does not stay a protected empty file.
    for (const auto* broken : { "", "VC2!garbage" })
    {
        ASSERT_TRUE (root.getChildFile ("DEFAULT.t73preset").replaceWithText (broken));
        PluginProcessor p;
        DefaultPreset::ensure (root, p);
        EXPECT_TRUE (DefaultPreset::isUsable (root.getChildFile ("DEFAULT.t73preset"))) << broken;
        EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
        EXPECT_EQ (extra (p, "vd_t73_presetname"), "Default");
    }
}
