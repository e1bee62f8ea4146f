/*
 * Exercises LoudnessMeter with generated tones and noise. It covers K-weighted readings of a 997
 * Hz sine, the 400 ms and -70 LUFS conditions for integration, exclusion of LFE channels, the 5.1
 * fold-down mode, resets requested from the message thread, match capture, loudness range of
 * short-term lists, and whether feeding allocates. Each meter is prepared with a rate, block size,
 * the channel indices to measure and a ChannelMap before anything is fed. -140 is what the tests
 * expect from a reading with nothing measured.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "support/AllocationCounter.h"
#include "MeterTestSignals.h"
#include "metering/ChannelMapFromLayout.h"

using namespace MeterTestSignals;

namespace
{
constexpr double fs = 48000.0;

// Measures channels 0 and 1 only, mapped as stereo.
std::unique_ptr<LoudnessMeter> makeStereoMeter (int blockSize = 512)
{
    auto m = std::make_unique<LoudnessMeter>();
    m->prepare (fs, blockSize, { 0, 1 }, stereoMap());
    return m;
}

/** One channel of an otherwise silent layout carries a 1 kHz tone. */
Signal toneOnChannel (int numChannels, int channel, double db, double seconds)
{
    // Every other channel gets minus infinity dB, i.e. no signal.
    std::vector<double> levels ((size_t) numChannels, -INFINITY);
    levels[(size_t) channel] = db;
    return sineProgramme ({ { seconds, levels } }, numChannels, fs);
}

// Returns the indices of all non-LFE channels, the list the surround tests pass to prepare as the
// channels to measure.
std::vector<int> mainChannelsOf (const juce::AudioChannelSet& set)
{
    std::vector<int> main;
    for (int ch = 0; ch < set.size(); ++ch)
        if (set.getTypeOfChannel (ch) != juce::AudioChannelSet::LFE)
            main.push_back (ch);
    return main;
}
}

TEST (LoudnessMeter, FullScale997HzSineReadsAboutMinusQuarterLufs)
{
    auto meter = makeStereoMeter();
    feedOutput (*meter, stereoTones ({ { 3.0, 0.0 } }, fs, 997.0));

    // The meter's K-weighting gives +0.43 dB at 997 Hz, so 0 dB of signal power reads -0.26.
    EXPECT_NEAR (meter->getMomentaryLufs(), -0.26, 0.02);
    // Against a steady tone all three readings settle on the same value once 3 s (more than the 3
    // s short-term window's worth of blocks) have been fed.
    EXPECT_NEAR (meter->getShortTermLufs(), -0.26, 0.02);
    EXPECT_NEAR (meter->getIntegratedLufs(), -0.26, 0.02);
}

TEST (LoudnessMeter, IntegratedNeedsFourBlocksAndTheAbsoluteGate)
{
    auto meter = makeStereoMeter();
    const auto tone = stereoTones ({ { 1.0, -20.0 } }, fs);

    // At 48 kHz 4800 samples are one 100 ms step, so three steps give less than the 400 ms window
    // integration needs.
    feedOutput (*meter, tone, 0, 3 * 4800);   // 300 ms
    EXPECT_GT (meter->getMomentaryLufs(), -25.0f);   // averages the blocks filled so far
    EXPECT_EQ (meter->getIntegratedLufs(), -140.0f);
    EXPECT_EQ (meter->getGatedBlockCount(), 0);

    feedOutput (*meter, tone, 3 * 4800, 4 * 4800);   // the fourth block
    // -20 dBFS plus the -0.26 weighting offset read above.
    EXPECT_NEAR (meter->getIntegratedLufs(), -20.26, 0.05);
    EXPECT_EQ (meter->getGatedBlockCount(), 1);

    // A programme below -70 LUFS reads momentary loudness but never integrates.
    auto quiet = makeStereoMeter();
    // -80 dBFS lies under the -70 LUFS absolute gate, so no window is ever gated in.
    feedOutput (*quiet, stereoTones ({ { 2.0, -80.0 } }, fs));
    EXPECT_NEAR (quiet->getMomentaryLufs(), -80.26, 0.05);
    EXPECT_EQ (quiet->getIntegratedLufs(), -140.0f);
    EXPECT_EQ (quiet->getGatedBlockCount(), 0);
}

TEST (LoudnessMeter, LfeIsNeverMeasured)
{
    for (const auto& set : { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create7point1point4() })
    {
        const auto map = ChannelMapFromLayout::build (set);
        const auto lfeOnly = toneOnChannel (set.size(), map[ChannelMap::lfe], 0.0, 2.0);

        // Both modes, as-is and fold-down, must ignore a signal present only on the LFE channel.
        for (const int mode : { 0, 1 })
        {
            LoudnessMeter meter;
            meter.prepare (fs, 512, mainChannelsOf (set), map);
            meter.setMode (mode);
            feedOutput (meter, lfeOnly);

            EXPECT_EQ (meter.getMomentaryLufs(), -140.0f) << set.getDescription() << " mode " << mode;
            EXPECT_EQ (meter.getShortTermLufs(), -140.0f);
            EXPECT_EQ (meter.getIntegratedLufs(), -140.0f);
        }
    }
}

TEST (LoudnessMeter, FoldDownModeMeasuresTheBedAndItsTruePeak)
{
    const auto set = juce::AudioChannelSet::create7point1point4();
    const auto map = ChannelMapFromLayout::build (set);
    const auto topOnly = toneOnChannel (set.size(), map[ChannelMap::topFrontLeft], -20.0, 3.0);

    LoudnessMeter asIs, folded;
    asIs.prepare (fs, 512, mainChannelsOf (set), map);
    folded.prepare (fs, 512, mainChannelsOf (set), map);
    folded.setMode (LoudnessMeter::foldDown51);
    feedOutput (asIs, topOnly);
    feedOutput (folded, topOnly);

    // As is, the top channel counts at its own level; folded it reaches L at -3 dB.
    auto reference = makeStereoMeter();
    feedOutput (*reference, sineProgramme ({ { 3.0, { -20.0, -INFINITY } } }, 2, fs));
    EXPECT_NEAR (asIs.getShortTermLufs(), reference->getShortTermLufs(), 0.01);
    // Folding the top channel into L at -3 dB halves its power, and 10·log10(2) gives the 3.01 LU
    // drop.
    EXPECT_NEAR (folded.getShortTermLufs(), reference->getShortTermLufs() - 3.01, 0.01);

    // 0.1 is the amplitude of -20 dBFS, and 0.70710678 the -3 dB fold gain. The tolerance is 12%
    // of that peak.
    EXPECT_NEAR (folded.getFoldDownTruePeak(), 0.1 * 0.70710678, 0.1 * 0.70710678 * 0.12);
    // Without fold-down, the fold-down true peak stays at zero.
    EXPECT_EQ (asIs.getFoldDownTruePeak(), 0.0f);
}

TEST (LoudnessMeter, MessageThreadResetsApplyAtTheNextBlock)
{
    auto meter = makeStereoMeter();
    const auto loud = stereoTones ({ { 5.0, -20.0 } }, fs);
    feedBoth (*meter, loud, loud);
    ASSERT_GT (meter->getGatedBlockCount(), 0);

    // Integrated: the readings clear at once, the lists at the audio thread's next block.
    meter->requestIntegratedReset();
    EXPECT_EQ (meter->getIntegratedLufs(), -140.0f);
    EXPECT_EQ (meter->getInputIntegratedLufs(), -140.0f);
    EXPECT_EQ (meter->getInputShortTermLufs(), -140.0f);
    EXPECT_NE (meter->getShortTermLufs(), -140.0f);   // not an integrated reading
    // Only this call, made where the audio thread would make it, empties the gated lists; the
    // request alone cleared just the readings.
    meter->applyPendingResets();
    EXPECT_EQ (meter->getGatedBlockCount(), 0);
    EXPECT_EQ (meter->getInputGatedBlockCount(), 0);
    feedBoth (*meter, stereoTones ({ { 0.4, -20.0 } }, fs), stereoTones ({ { 0.4, -20.0 } }, fs));
    // 0.4 s is four 100 ms steps, and each step adds one gated count here.
    EXPECT_EQ (meter->getGatedBlockCount(), 4);   // rebuilt from new blocks only
    EXPECT_EQ (meter->getInputGatedBlockCount(), 4);
    EXPECT_NEAR (meter->getIntegratedLufs(), -20.26, 0.05);

    // Activity: everything time-integrated restarts.
    meter->requestActivityReset();
    EXPECT_EQ (meter->getMomentaryLufs(), -140.0f);
    EXPECT_EQ (meter->getShortTermLufs(), -140.0f);
    EXPECT_EQ (meter->getLoudnessRange(), 0.0f);
    // One 100 ms block is too short to integrate, so integrated stays at -140 while short-term
    // shows only the new tone.
    feedOutput (*meter, stereoTones ({ { 0.1, -40.0 } }, fs));
    EXPECT_NEAR (meter->getShortTermLufs(), -40.26, 0.1);   // no trace of the -20 and -30 blocks
    EXPECT_EQ (meter->getIntegratedLufs(), -140.0f);
}

TEST (LoudnessMeter, RangeResetRestartsTheHistory)
{
    auto meter = makeStereoMeter();
    feedOutput (*meter, stereoTones ({ { 10.0, -10.0 }, { 10.0, -40.0 }, { 5.0, -30.0 } }, fs));
    ASSERT_GT (meter->getLoudnessRange(), 15.0f);

    const int gatedBefore = meter->getGatedBlockCount();

    meter->requestRangeReset();
    EXPECT_EQ (meter->getLoudnessRange(), 0.0f);

    feedOutput (*meter, stereoTones ({ { 10.0, -30.0 } }, fs));
    EXPECT_LT (meter->getLoudnessRange(), 0.5f);
    // 10 s adds one hundred 100 ms steps, each gated in, so a range reset leaves the integrated
    // count running.
    EXPECT_EQ (meter->getGatedBlockCount(), gatedBefore + 100);   // integration goes on
}

TEST (LoudnessMeter, ModeChangeClearsReadingsAndCancelsTheMatch)
{
    auto meter = makeStereoMeter();
    const auto in = stereoTones ({ { 2.0, -20.0 } }, fs);
    const auto out = stereoTones ({ { 2.0, -16.0 } }, fs);
    feedBoth (*meter, in, out);
    ASSERT_TRUE (meter->captureMatch());
    ASSERT_LT (meter->getMatch().getProcessedGainDb(), 0.0f);

    meter->setMode (LoudnessMeter::foldDown51);
    EXPECT_EQ (meter->getMatch().getProcessedGainDb(), 0.0f);
    EXPECT_EQ (meter->getMatch().getBypassGainDb(), 0.0f);
    EXPECT_EQ (meter->getMatch().getDriftReferenceDb(), 0.0f);
    EXPECT_TRUE (meter->getMatch().isFailed());
    EXPECT_EQ (meter->getIntegratedLufs(), -140.0f);
    EXPECT_EQ (meter->getShortTermLufs(), -140.0f);
    EXPECT_EQ (meter->getInputIntegratedLufs(), -140.0f);
    EXPECT_EQ (meter->getGatedBlockCount(), 0);

    // Calling setMode again with the current mode does nothing: after clearFailed the match stays
    // not-failed.
    meter->setMode (LoudnessMeter::foldDown51);   // the same mode again: nothing happens
    meter->getMatch().clearFailed();
    meter->setMode (LoudnessMeter::foldDown51);
    EXPECT_FALSE (meter->getMatch().isFailed());
}

TEST (LoudnessMeter, MatchCaptureFromTheIntegratedDifference)
{
    struct Case
    {
        double inDb, outDb, processedDb, bypassDb, commitDb;
    };
    // Fields are input and output levels, then the expected processed gain, bypass gain and commit
    // value. Only one of processed and bypass gain is nonzero per case, depending on whether the
    // output is louder or quieter.
    const Case cases[] = {
        { -20.0, -16.0, -3.94f, 0.0f, -3.94f },   // the engine adds 4 LU
        { -20.0, -22.0, 0.0f, -1.99f, 0.0f },   // the engine removes 2 LU
        { -40.0, -10.0, -16.76f, 0.0f, -16.76f },   // 30 LU, soft-limited
    };

    for (const auto& c : cases)
    {
        auto meter = makeStereoMeter();
        EXPECT_FALSE (meter->captureMatch());   // nothing measured yet
        EXPECT_TRUE (std::isnan (meter->matchCommitDb()));

        feedBoth (*meter, stereoTones ({ { 3.0, c.inDb } }, fs), stereoTones ({ { 3.0, c.outDb } }, fs));
        ASSERT_TRUE (meter->captureMatch());
        EXPECT_NEAR (meter->getMatch().getProcessedGainDb(), c.processedDb, 0.01) << c.inDb << " -> " << c.outDb;
        EXPECT_NEAR (meter->getMatch().getBypassGainDb(), c.bypassDb, 0.01);
        // The drift reference is the input minus output level, e.g. -20 - (-16) = -4.
        EXPECT_NEAR (meter->getMatch().getDriftReferenceDb(), c.inDb - c.outDb, 0.01);
        EXPECT_NEAR (meter->matchCommitDb(), c.commitDb, 0.01);

        meter->getMatch().release();
        EXPECT_EQ (meter->getMatch().getProcessedGainDb(), 0.0f);
        EXPECT_EQ (meter->getMatch().getBypassGainDb(), 0.0f);
        EXPECT_EQ (meter->getMatch().getDriftReferenceDb(), 0.0f);
    }
}

TEST (LoudnessMeter, LoudnessRangeOfShortTermValues)
{
    struct Case
    {
        std::vector<float> values;
        float expected;
    };
    const Case cases[] = {
        { {}, 0.0f },
        { { -20.0f }, 0.0f },
        { { -80.0f, -20.0f }, 0.0f },   // one value left after the absolute gate
        { { -20.0f, -45.0f }, 0.0f },   // -45 is more than 20 LU under the power mean
        { { -20.0f, -30.0f }, 8.5f },   // percentiles interpolated between the two
        { { -30.0f, -20.0f, -25.0f }, 8.5f },   // unsorted input; interpolated over three values
    };

    for (const auto& c : cases)
    {
        // loudnessRangeOf receives a mutable copy, so c.values stays as listed for the failure
        // message.
        auto values = c.values;
        EXPECT_NEAR (LoudnessMeter::loudnessRangeOf (values), c.expected, 1.0e-4) << c.values.size();
    }
}

TEST (LoudnessMeter, IntegratedKeepsMeasuringPastAnHourOfGatedBlocksWithoutAllocating)
{
    // 8 kHz mono keeps an hour of audio quick to generate.
    constexpr double rate = 8000.0;
    constexpr int block = 800;
    LoudnessMeter meter;
    meter.prepare (rate, block, { 0 }, ChannelMap::fromPositions ({ ChannelMap::centre }));

    std::vector<double> buffer (block);
    const double* channels[1] { buffer.data() };
    long t = 0;

    auto run = [&] (double seconds, double amplitude)
    {
        // 3600.3 s at 8 kHz in 800-sample blocks rounds to 36003 blocks, and the first three fill
        // the 400 ms window, leaving 36000 gated blocks.
        const long blocks = std::lround (seconds * rate / block);
        for (long b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i, ++t)
                buffer[(size_t) i] = amplitude * std::sin (2.0 * pi * (double) (t % 8) / 8.0);   // 1 kHz
            meter.processOutput (channels, 1, block, true);
        }
    };

    // Counts allocations from here until finish, so prepare's allocations above are excluded.
    AllocationCounter::Scope allocations;
    run (3600.3, 0.1);   // 36000 gated blocks: a full list
    const float atHour = meter.getIntegratedLufs();
    // Amplitude 1.0 against 0.1 is exactly 20 dB louder. The quiet hour then sits 20 LU under and
    // falls below the -10 LU relative gate.
    run (3600.0, 1.0);   // as long again, 20 dB louder: past the list, into the histogram
    EXPECT_EQ (allocations.finish(), 0u);

    // The quiet hour falls under the relative gate: the reading is the loud hour's, within a
    // thousandth of a LU.
    EXPECT_EQ (meter.getGatedBlockCount(), 72000);
    EXPECT_NEAR (meter.getIntegratedLufs(), atHour + 20.0f, 0.001);
}

TEST (LoudnessMeter, FeedingAndResettingNeverAllocates)
{
    const auto set = juce::AudioChannelSet::create7point1point4();
    const auto map = ChannelMapFromLayout::build (set);
    // Twelve seconds of seeded noise at amplitude 0.1 on every channel of the 7.1.4 layout, LFE
    // included.
    const auto programme = noise (set.size(), (size_t) (12.0 * fs), 0.1, 7);

    LoudnessMeter meter;
    meter.prepare (fs, 512, mainChannelsOf (set), map);

    AllocationCounter::Scope allocations;
    meter.setMode (LoudnessMeter::foldDown51);
    feedBoth (meter, programme, programme);   // includes history entries and range computations
    meter.requestIntegratedReset();
    meter.applyPendingResets();
    // Called directly here, not requested, to check the immediate reset path as well.
    meter.activityReset();
    meter.setMode (LoudnessMeter::layoutAsIs);
    feedBoth (meter, programme, programme);
    EXPECT_EQ (allocations.finish(), 0u);
    EXPECT_GT (meter.getLoudnessRange(), 0.0f);
}
