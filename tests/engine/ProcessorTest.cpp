/*
 * Tests the plugin processor that ProcessorHarness::make builds: how parameters turn text into
 * values and back, the parameter table, the gain-reduction meter that only some wrappers get,
 * which bus layouts are accepted, how channels split into main and LFE, and the audio path itself.
 * Each test makes its own processor, optionally with a channel set, sample rate, block size and
 * wrapper type. Tests drive it with ProcessorHarness::setParameter and processBlock. Audio checks
 * compare output sample by sample with a twin processor or a reference run, so any state carried
 * from block to block must come out the same for the same input.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "engine/BusLayouts.h"
#include "engine/ParameterIds.h"

using Set = juce::AudioChannelSet;

// Each text is parsed with getValueForText into the normalised 0..1 range and mapped back with
// convertFrom0to1, so every expectation is in plain units (dB or percent). Leading spaces and a
// missing space before "dB" must still parse.
TEST (ParameterText, ConvertsBothWays)
{
    auto p = ProcessorHarness::make();
    auto& tree = p->getParameterTree();

    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // bypass and match are toggles whose text parser reads numbers, so "1" and "0" are the ways to
    // switch them by text.
    const Case toValue[] = {
        { ParameterIds::gain, "3.5 dB", 3.5f },
        { ParameterIds::gain, "  -7.2dB", -7.2f },
        { ParameterIds::composure, "37.5", 37.5f },
        { ParameterIds::ceiling, "-1.0 dB", -1.0f },
        { ParameterIds::bypass, "ON", 0.0f },   // not a number: off
        { ParameterIds::bypass, "1", 1.0f },
        { ParameterIds::match, "0", 0.0f },
    };

    for (const auto& c : toValue)
    {
        auto* param = tree.getParameter (c.id);
        // The ID is streamed with each failure so a failing row can be found in the table.
        ASSERT_NE (param, nullptr) << c.id;
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getValueForText (c.text)), c.expected) << c.id << " <- " << c.text;
    }

    // getText takes a normalised value, so the plain value is converted with convertTo0to1 first;
    // 100 is the largest string length allowed.
    auto text = [&] (const char* id, float plain)
    {
        auto* param = tree.getParameter (id);
        return param->getText (param->convertTo0to1 (plain), 100);
    };

    EXPECT_EQ (text (ParameterIds::gain, 3.5f), "3.5 dB");
    // The dB parameters keep one decimal even for whole numbers ("-1.0 dB"), while the
    // percent-style ones below drop it for 50 but keep it for 37.5.
    EXPECT_EQ (text (ParameterIds::ceiling, -1.0f), "-1.0 dB");
    EXPECT_EQ (text (ParameterIds::composure, 50.0f), "50");
    EXPECT_EQ (text (ParameterIds::grip, 37.5f), "37.5");
    // Toggles show ON and OFF, although the text parser above does not take "ON" back.
    EXPECT_EQ (text (ParameterIds::bypass, 1.0f), "ON");
    EXPECT_EQ (text (ParameterIds::match, 0.0f), "OFF");

    // A stored -0.000005 is float noise around zero, never "-0.0 dB".
    auto* gain = tree.getParameter (ParameterIds::gain);
    // On the -12..12 gain range this plain value gives a normalised value just under 0.5, which
    // still has to be shown as zero.
    EXPECT_EQ (gain->getText (gain->convertTo0to1 (-0.000005f), 100), "0.0 dB");
}

TEST (Parameters, TableDefaultsRangesAndOrder)
{
    auto p = ProcessorHarness::make();
    // Seven float parameters ending in "_s" and two toggles ending in "_btn", in the order the
    // processor exposes them.
    const std::vector<juce::String> expectedIds { "vd_t73_gain_s", "vd_t73_composure_s", "vd_t73_grip_s", "vd_t73_energy_s",
                                                  "vd_t73_foresight_s", "vd_t73_ceiling_s", "vd_t73_trim_s",
                                                  "vd_t73_bypass_btn", "vd_t73_match_btn" };
    EXPECT_EQ (p->parameterIds, expectedIds);

    struct Row
    {
        const char* id;
        const char* name;
        float lo, hi, def;
    };
    // Only the float parameters are listed here; the toggles are not AudioParameterFloat.
    const Row rows[] = {
        { ParameterIds::gain, "Gain", -12, 12, 0 },
        { ParameterIds::composure, "Composure", 0, 100, 50 },
        { ParameterIds::grip, "Grip", 0, 100, 50 },
        { ParameterIds::energy, "Energy", 0, 100, 50 },
        { ParameterIds::foresight, "Foresight", 0, 100, 50 },
        { ParameterIds::ceiling, "Ceiling", -24, 0, -1 },
        { ParameterIds::trim, "Trim", -12, 6, 0 },
    };

    for (const auto& r : rows)
    {
        // dynamic_cast yields nullptr when the parameter is not an AudioParameterFloat, so the
        // assertion also catches a change of parameter type.
        auto* param = dynamic_cast<juce::AudioParameterFloat*> (p->getParameterTree().getParameter (r.id));
        ASSERT_NE (param, nullptr) << r.id;
        EXPECT_EQ (param->getName (100), r.name);
        EXPECT_FLOAT_EQ (param->range.start, r.lo);
        EXPECT_FLOAT_EQ (param->range.end, r.hi);
        // Every float parameter steps in 0.1 with a linear (skew 1) mapping, which is what lets
        // values like 37.5 and -7.2 round-trip exactly above.
        EXPECT_FLOAT_EQ (param->range.interval, 0.1f);
        EXPECT_FLOAT_EQ (param->range.skew, 1.0f);
        // get() returns the plain value, so a fresh processor must hold each default.
        EXPECT_FLOAT_EQ (param->get(), r.def);
        EXPECT_EQ (param->getVersionHint(), 1);
    }

    // The host's bypass is the tree's own bypass toggle, so a host bypass and the plugin's button
    // are one parameter.
    EXPECT_EQ (p->getBypassParameter(), p->getParameterTree().getParameter (ParameterIds::bypass));
    // Three samples of latency are reported to the host and no tail.
    EXPECT_EQ (p->getLatencySamples(), 3);
    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p->getName(), "T73 Olvex");
    EXPECT_EQ (p->versionString, "1.1.1");
    EXPECT_TRUE (p->isUsingDoublePrecision());
}

TEST (Parameters, GainReductionMeterOnlyUnderHostMeterWrappers)
{
    using W = juce::AudioProcessor::WrapperType;
    // Wrappers paired with the parameter count they must give: the tenth parameter appears only
    // under VST3, AAX and both Audio Unit types.
    const std::pair<W, size_t> cases[] = {
        { juce::AudioProcessor::wrapperType_Standalone, 9 },
        { juce::AudioProcessor::wrapperType_VST, 9 },
        { juce::AudioProcessor::wrapperType_LV2, 9 },
        { juce::AudioProcessor::wrapperType_Undefined, 9 },
        { juce::AudioProcessor::wrapperType_VST3, 10 },
        { juce::AudioProcessor::wrapperType_AAX, 10 },
        { juce::AudioProcessor::wrapperType_AudioUnit, 10 },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, 10 },
    };

    for (const auto& [wrapper, count] : cases)
    {
        // The wrapper type is passed at creation, because the meter parameter is added or left out
        // while the processor is built.
        auto p = ProcessorHarness::make (Set::stereo(), 48000.0, 512, wrapper);
        EXPECT_EQ (p->getParameters().size(), (int) count) << p->wrapperTypeName;

        if (count == 10)
        {
            auto* meter = p->getParameterTree().getParameter (ParameterIds::gainReduction);
            ASSERT_NE (meter, nullptr);
            EXPECT_EQ (meter->getName (100), "Gain Reduction");
            // The category is what marks this parameter to the host as a compressor or limiter
            // gain-reduction meter rather than a control.
            EXPECT_EQ (meter->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
        }
    }
}

TEST (BusLayouts, AcceptsOnlyMatchingSupportedSets)
{
    auto p = ProcessorHarness::make();

    // Builds a layout with one input and one output bus and asks the processor whether it supports
    // it.
    auto accepts = [&] (const Set& in, const Set& out)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (in);
        buses.outputBuses.add (out);
        return p->checkBusesLayoutSupported (buses);
    };

    // Every layout in BusLayouts::all must be accepted when input and output are the same set.
    for (const auto& layout : BusLayouts::all())
        EXPECT_TRUE (accepts (layout.set, layout.set)) << layout.name;

    EXPECT_TRUE (accepts (Set::create7point1point2(), Set::create7point1point2()));
    // Sets that differ between input and output are refused even when each one alone would be
    // accepted.
    EXPECT_FALSE (accepts (Set::create5point1(), Set::create7point1()));
    EXPECT_FALSE (accepts (Set::disabled(), Set::disabled()));
    EXPECT_FALSE (accepts (Set::create5point0(), Set::create5point0()));
    EXPECT_FALSE (accepts (Set::create7point1point6(), Set::create7point1point6()));   // 14 channels: not offered
    // Sixteen discrete channels are refused although 9.1.6, also sixteen channels, is accepted
    // elsewhere: the channel types matter as well as the count.
    EXPECT_FALSE (accepts (Set::discreteChannels (16), Set::discreteChannels (16)));
}

TEST (Processor, ChannelListsFollowChannelTypes)
{
    auto p = ProcessorHarness::make (Set::create7point1point4());
    const auto layout = Set::create7point1point4();
    // The LFE position is taken from the set itself rather than hard-coded, so the test follows
    // the framework's channel order for 7.1.4.
    const int lfe = layout.getChannelIndexForType (Set::LFE);
    ASSERT_EQ (p->getLfeChannels(), std::vector<int> { lfe });
    // 7.1.4 has twelve channels: one LFE and eleven main.
    EXPECT_EQ (p->getMainChannels().size(), 11u);
    for (int ch : p->getMainChannels())
        EXPECT_NE (ch, lfe);

    auto stereo = ProcessorHarness::make (Set::stereo());
    EXPECT_EQ (stereo->getMainChannels(), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE (stereo->getLfeChannels().empty());
}

TEST (Processor, FloatAndDoublePathsAgree)
{
    // Two identical processors with the same gain, one fed float blocks and one fed double blocks
    // of the same samples.
    auto pf = ProcessorHarness::make();
    auto pd = ProcessorHarness::make();
    ProcessorHarness::setParameter (*pf, ParameterIds::gain, 6.0f);
    ProcessorHarness::setParameter (*pd, ParameterIds::gain, 6.0f);

    juce::MidiBuffer midi;
    // Forty blocks let any state carried between blocks build up, so a drift between the two paths
    // would show.
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> f (2, 512);
        ProcessorHarness::fillProgramme (f, 48000.0, 1.0f, 7u + (unsigned) block, block * 512);
        juce::AudioBuffer<double> d (2, 512);
        // The double input is the float input widened, so both processors start from exactly the
        // same values and the 1e-6 tolerance only has to cover float rounding inside the float
        // path.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                d.setSample (ch, i, f.getSample (ch, i));

        pf->processBlock (f, midi);
        pd->processBlock (d, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (f.getSample (ch, i), d.getSample (ch, i), 1.0e-6) << "block " << block;
    }
}

TEST (Processor, OddBlockSizesNeverOverrunAndOversizedBlocksMatchPreparedPieces)
{
    // The limiter adapts once per block, so only the same block boundaries give the same result:
    // a block longer than prepared must be cut exactly into prepared-size pieces.
    constexpr int total = 4096;
    juce::AudioBuffer<double> source (2, total);
    ProcessorHarness::fillProgramme (source, 48000.0, 1.6f, 99u);

    // All three are prepared for 256-sample blocks: one gets exactly 256 per call, one gets
    // multiples of 256 plus empty calls, one gets arbitrary sizes.
    auto reference = ProcessorHarness::make (Set::stereo(), 48000.0, 256);
    auto split = ProcessorHarness::make (Set::stereo(), 48000.0, 256);
    auto odd = ProcessorHarness::make (Set::stereo(), 48000.0, 256);
    juce::MidiBuffer midi;

    // Feeds the buffer to the processor in consecutive pieces of the given sizes and returns how
    // many samples were used. A size past the end is clamped with std::min: for odd the sizes add
    // up to 4097, so the last 2779 becomes 2778 and the total stays 4096.
    auto run = [&] (PluginProcessor& p, juce::AudioBuffer<double>& buffer, std::initializer_list<int> sizes)
    {
        int start = 0;
        for (int size : sizes)
        {
            const int n = std::min (size, total - start);
            // This AudioBuffer constructor refers to the existing channel data from start on, so
            // the processor writes its output straight into the buffer.
            juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), 2, start, n);
            p.processBlock (piece, midi);
            start += n;
        }
        return start;
    };

    // Each run works on its own copy of the same source.
    juce::AudioBuffer<double> a (source), b (source), c (source);
    ASSERT_EQ (run (*reference, a, { 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256 }), total);
    // Empty calls are mixed in to show that a zero-length block does not shift the boundaries.
    ASSERT_EQ (run (*split, b, { 0, 2816, 0, 1024, 256 }), total);   // 11 and 4 prepared pieces
    ASSERT_EQ (run (*odd, c, { 0, 1, 7, 256, 0, 1021, 31, 2, 2779 }), total);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
        {
            // Exact equality: cutting 2816 and 1024 into 256-sample pieces gives the reference's
            // boundaries, so the results must match bit for bit.
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << ":" << i;
            // The odd sizes give other boundaries, so only finiteness and staying under full scale
            // are required.
            ASSERT_TRUE (std::isfinite (c.getSample (ch, i))) << ch << ":" << i;
            ASSERT_LT (std::abs (c.getSample (ch, i)), 1.0) << ch << ":" << i;
        }
}

TEST (Processor, ProcessingAllocatesNothingAfterPrepare)
{
    // Stereo, 5.1 and 9.1.6 cover two, six and sixteen channels.
    for (const auto& layout : { Set::stereo(), Set::create5point1(), Set::create9point1point6() })
    {
        auto p = ProcessorHarness::make (layout, 48000.0, 512);
        juce::AudioBuffer<float> f (layout.size(), 512);
        // 1500 samples is more than the 512 prepared, so each double call is cut into
        // prepared-size pieces; that cutting must not allocate either.
        juce::AudioBuffer<double> d (layout.size(), 1500);
        ProcessorHarness::fillProgramme (f, 48000.0, 2.0f, 5u);
        ProcessorHarness::fillProgramme (d, 48000.0, 2.0f, 6u);
        juce::MidiBuffer midi;

        for (const bool bypassed : { false, true })
        {
            ProcessorHarness::setParameter (*p, ParameterIds::bypass, bypassed ? 1.0f : 0.0f);
            // The warm-up runs before counting starts, so any one-time work after the bypass
            // change is not counted.
            p->processBlock (f, midi);   // warm-up

            // The scope counts heap allocations from here until finish().
            AllocationCounter::Scope scope;
            for (int i = 0; i < 20; ++i)
            {
                p->processBlock (f, midi);
                p->processBlock (d, midi);   // longer than prepared: processed in pieces
            }
            EXPECT_EQ (scope.finish(), 0u) << BusLayouts::nameOf (layout) << (bypassed ? " bypassed" : "");
        }
    }
}

TEST (Processor, ImmersiveBlockRunsAllSixteenChannels)
{
    // 9.1.6 is the largest layout and has sixteen channels.
    auto p = ProcessorHarness::make (Set::create9point1point6());
    ASSERT_EQ (p->getTotalNumInputChannels(), 16);

    // Driven 12 dB into a -1 dB ceiling: every channel that is processed comes out changed and
    // near or under the ceiling; a skipped channel would keep its input (peaks of 1.0).
    ProcessorHarness::setParameter (*p, ParameterIds::gain, 12.0f);
    // The -1 dB ceiling as a linear level, about 0.891.
    const double ceiling = std::pow (10.0, -1.0 / 20.0);

    juce::AudioBuffer<double> buffer (16, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        // Each channel gets its own sine frequency, and the phase runs on across blocks through
        // block * 512, so the limiter sees a continuous signal.
        for (int ch = 0; ch < 16; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, std::sin (0.01 * (i + block * 512) * (ch + 1)));
        p->processBlock (buffer, midi);
    }

    for (int ch = 0; ch < 16; ++ch)
    {
        // Above 0.1 shows the channel still carries signal and was not muted.
        EXPECT_GT (buffer.getMagnitude (ch, 0, 512), 0.1) << "channel " << ch;
        EXPECT_LE (buffer.getMagnitude (ch, 0, 512), ceiling * 1.06) << "channel " << ch;   // 0.5 dB for the way down from 8x

        double largestChange = 0.0;
        for (int i = 0; i < 512; ++i)
            largestChange = std::max (largestChange, std::abs (buffer.getSample (ch, i) - std::sin (0.01 * (i + 3 * 512) * (ch + 1))));
        EXPECT_GT (largestChange, 0.1) << "channel " << ch << " left as it came in";
    }
}

TEST (Processor, ZeroLengthBlockIsUntouched)
{
    // Empty blocks of both precisions leave no trace: the next real block comes out exactly as
    // from a twin that never saw them, and the meters read the same.
    auto p = ProcessorHarness::make();
    auto twin = ProcessorHarness::make();
    juce::MidiBuffer midi;

    // Buffers with two channels and zero samples.
    juce::AudioBuffer<float> emptyFloats (2, 0);
    juce::AudioBuffer<double> emptyDoubles (2, 0);
    p->processBlock (emptyFloats, midi);
    p->processBlock (emptyDoubles, midi);

    // b is an exact copy of a, so any difference after processing comes from the empty blocks p
    // saw first.
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    ProcessorHarness::fillProgramme (a, 48000.0, 2.0f, 11u);
    b.makeCopyOf (a);
    p->processBlock (a, midi);
    twin->processBlock (b, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << ":" << i;

    // The meters must match exactly too, so the empty blocks may not have fed the meter state.
    EXPECT_EQ (p->getMeters().getTruePeakMax(), twin->getMeters().getTruePeakMax());
    EXPECT_EQ (p->getMeters().getSustainedGrDb(), twin->getMeters().getSustainedGrDb());
}

TEST (Processor, ModificationMarkIgnoresBypassAndCountsOnlyWhileItsTimerRuns)
{
    auto p = ProcessorHarness::make();

    // The preset timer is not started yet, so this change must not mark a modification.
    ProcessorHarness::setParameter (*p, ParameterIds::trim, -3.0f);   // timer 0 not running yet
    EXPECT_FALSE (p->pendingModification.load());

    p->startTimer (PluginProcessor::presetTimerId, 1000);
    // Bypass changes are left out even while the timer runs.
    ProcessorHarness::setParameter (*p, ParameterIds::bypass, 1.0f);
    EXPECT_FALSE (p->pendingModification.load());

    // Any other parameter change while the timer runs sets pendingModification.
    ProcessorHarness::setParameter (*p, ParameterIds::trim, -2.0f);
    EXPECT_TRUE (p->pendingModification.load());
    p->stopTimer (PluginProcessor::presetTimerId);
}
