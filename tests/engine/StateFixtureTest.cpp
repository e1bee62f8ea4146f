// Saved states written by this version, kept as files so that a change of the chunk format (a
// renamed ID, another range, another encoding) is never silent: each must restore to the values it
// was written with and save again to the very same bytes.
//
// To write them anew after a deliberate change of the format:
//   ./build/olvex_tests --gtest_also_run_disabled_tests --gtest_filter='StateFixtures.DISABLED_Regenerate'
// It also rewrites the fuzzer's seed corpus in tests/data/state-corpus/.

#include <gtest/gtest.h>

#include "StateTestHelpers.h"

using namespace StateTestHelpers;

namespace
{
// One saved state kept under the states folder: the file name, the wrapper the processor is made
// with (VST3 and AAX add the meter parameter), the parameters moved away from their defaults and
// the extra entries set.
struct Fixture
{
    const char* file;
    juce::AudioProcessor::WrapperType wrapper;
    std::vector<std::pair<const char*, float>> parameters;   // the ones set away from their default
    // Extra entries by ID; after a restore they are compared as strings.
    std::vector<std::pair<const char*, juce::var>> extras;
};

// A function-local static list built on first use and shared by the check and by the regeneration,
// so both always work from the same fixtures.
const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> list {
        { "default.bin", juce::AudioProcessor::wrapperType_Undefined, {}, {} },
        { "every-parameter-moved.bin", juce::AudioProcessor::wrapperType_VST3, { { ParameterIds::gain, -7.2f }, { ParameterIds::composure, 12.5f }, { ParameterIds::grip, 99.9f }, { ParameterIds::energy, 0.1f }, { ParameterIds::foresight, 63.0f }, { ParameterIds::ceiling, -0.3f }, { ParameterIds::trim, 5.5f }, { ParameterIds::bypass, 1.0f }, { ParameterIds::gainReduction, 0.25f } }, {} },
        { "all-extras-set.bin", juce::AudioProcessor::wrapperType_AAX, { { ParameterIds::ceiling, -2.0f } }, { { ExtraIds::version, 0 }, { ExtraIds::presetName, "Mastering/Loud & \"Clear\" <2>" }, { ExtraIds::redDotState, 1 }, { ExtraIds::windowWidth, 1280 }, { ExtraIds::windowHeight, 720 }, { ExtraIds::grStripRange, 12.0 }, { ExtraIds::meterRef51, true } } },
    };
    return list;
}

// Both folders sit under OLVEX_TEST_DATA_DIR: the fixtures themselves and the fuzzer's seed
// corpus.
juce::File statesDir() { return juce::File (OLVEX_TEST_DATA_DIR).getChildFile ("states"); }
juce::File corpusDir() { return juce::File (OLVEX_TEST_DATA_DIR).getChildFile ("state-corpus"); }

// Every fixture uses stereo at 48 kHz with 512-sample blocks, so the saved bytes depend only on
// the wrapper, the parameters and the extras.
std::unique_ptr<PluginProcessor> makeFor (const Fixture& f)
{
    return ProcessorHarness::make (juce::AudioChannelSet::stereo(), 48000.0, 512, f.wrapper);
}
}

TEST (StateFixtures, RestoreToTheValuesTheyWereWrittenWithAndSaveToTheSameBytes)
{
    for (const auto& f : fixtures())
    {
        juce::MemoryBlock stored;
        ASSERT_TRUE (statesDir().getChildFile (f.file).loadFileAsData (stored)) << f.file;

        auto p = makeFor (f);
        auto& tree = p->getParameterTree();
        // restore comes from StateTestHelpers and loads the stored bytes into the fresh processor.
        restore (*p, stored);

        for (const auto& id : p->parameterIds)
        {
            auto* param = tree.getParameter (id);
            // Each parameter is expected at its default in plain units unless the fixture lists it
            // as moved.
            auto expected = param->convertFrom0to1 (param->getDefaultValue());
            for (const auto& [movedId, movedValue] : f.parameters)
                if (id == movedId)
                    expected = movedValue;

            EXPECT_NEAR (value (*p, id), expected, 1.0e-5f) << f.file << " " << id;
        }

        for (const auto& [id, expected] : f.extras)
        {
            const auto restored = p->getExtraPropertyValue ("EXTRA", id).getValue();
            // Comparing strings ignores whether the restored var holds an int, a double or a
            // string.
            EXPECT_EQ (restored.toString(), expected.toString()) << f.file << " " << id;
        }

        expectConsistent (*p, f.file);
        // Saving again must give the file's exact bytes, so any change of the format makes this
        // fail.
        EXPECT_EQ (save (*p), stored) << f.file << ": the chunk format has changed";
    }
}

// The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are requested
// explicitly.
TEST (StateFixtures, DISABLED_Regenerate)
{
    ASSERT_TRUE (statesDir().createDirectory());
    ASSERT_TRUE (corpusDir().createDirectory());

    for (const auto& f : fixtures())
    {
        auto p = makeFor (f);

        // Parameters are set first and extras second, then the chunk is written to both folders,
        // so every fixture is also a fuzzer seed.
        for (const auto& [id, v] : f.parameters)
            ProcessorHarness::setParameter (*p, id, v);
        for (const auto& [id, v] : f.extras)
            p->setExtraProperty (v, id);

        const auto chunk = save (*p);
        ASSERT_TRUE (statesDir().getChildFile (f.file).replaceWithData (chunk.getData(), chunk.getSize()));
        ASSERT_TRUE (corpusDir().getChildFile (f.file).replaceWithData (chunk.getData(), chunk.getSize()));
    }

    // Seeds for the shapes a chunk from outside may take besides ours.
    const std::pair<const char*, std::string> seeds[] {
        { "foreign-root.bin", "<OtherPlugin><PARAM id=\"vd_t73_gain_s\" value=\"2.5\"/><PARAM id=\"vd_t73_trim_s\" value=\"-1.5\"/></OtherPlugin>" },
        { "old-ab-slots.bin", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T73Olvex><PARAM id=\"vd_t73_ceiling_s\" value=\"-0.5\"/>"
                              "<ABSlots><A><T73Olvex><PARAM id=\"vd_t73_ceiling_s\" value=\"-3\"/></T73Olvex></A></ABSlots>"
                              "<EXTRA id=\"vd_t73_presetname\" value=\"A&amp;B\"/></T73Olvex>" },
        { "odd-values.bin", "<T73Olvex><PARAM id=\"vd_t73_gain_s\" value=\"nan\"/><PARAM id=\"vd_t73_grip_s\" value=\"1e30\"/>"
                            "<PARAM id=\"vd_t73_grip_s\" value=\"3\"/><EXTRA id=\"vd_t73_energy_s\" value=\"1\"/>"
                            "<PARAM id=\"vd_t73_bypass_btn\" base64:value=\"AAAA\"/><!-- c --><X><![CDATA[t]]></X></T73Olvex>" },
    };

    for (const auto& [file, text] : seeds)
    {
        // rawChunk puts the plain XML text behind the chunk header, so these seeds are
        // hand-written XML in the chunk framing.
        const auto chunk = rawChunk (text);
        ASSERT_TRUE (corpusDir().getChildFile (file).replaceWithData (chunk.getData(), chunk.getSize()));
    }
}
