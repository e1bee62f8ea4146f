/*
 * Tests MeterBank on its own, without a processor. BankFixture prepares a 7.1.4 bank and block()
 * drives one block through every metering call in a fixed order. The tests check which readings
 * each reset target clears, that the true peak picks up TRIM one block late, the grip hold and
 * fall, the gain-reduction strip samples and host value, what survives an activity restart, the
 * input level's time constant, and that metering allocates nothing. snapshot() collects every
 * reading in a fixed order so that the reset test can compare before and after by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "support/AllocationCounter.h"
#include "metering/ChannelMapFromLayout.h"
#include "metering/MeterBank.h"
#include "metering/MeterMath.h"

namespace
{
// With 480-sample blocks at 48 kHz there are 100 blocks per second, so block counts below read
// directly as time (50 blocks = 500 ms).
constexpr double fs = 48000.0;
constexpr int blockSize = 480;   // 10 ms

/** A 7.1.4 bank (LFE at 3) and a block of constant levels to feed it at every metering point. */
struct BankFixture
{
    // 7.1.4 has 12 channels, and ChannelMapFromLayout puts the LFE at index 3, so main ends up
    // with 11 channels.
    juce::AudioChannelSet set = juce::AudioChannelSet::create7point1point4();
    std::unique_ptr<MeterBank> bank = std::make_unique<MeterBank>();
    // base holds one block per channel at fs, and over holds 8 times as many samples per channel.
    // over is read only to find the true peak in block().
    std::vector<std::vector<double>> base, over;
    std::vector<double*> basePtrs, overPtrs;

    BankFixture()
    {
        // main gets every channel except the LFE, and the LFE index goes to prepare in a list of
        // its own.
        const auto map = ChannelMapFromLayout::build (set);
        std::vector<int> main;
        for (int ch = 0; ch < set.size(); ++ch)
            if (ch != map[ChannelMap::lfe])
                main.push_back (ch);
        bank->prepare (fs, blockSize, main, { map[ChannelMap::lfe] }, map);

        // The inner vectors are sized here and never resized afterwards, and level() writes in
        // place, so the pointers gathered below stay valid for the fixture's life.
        base.assign ((size_t) set.size(), std::vector<double> (blockSize));
        over.assign ((size_t) set.size(), std::vector<double> ((size_t) blockSize * 8));
        for (auto& b : base)
            basePtrs.push_back (b.data());
        for (auto& o : over)
            overPtrs.push_back (o.data());
    }

    /** Fills every channel with a 1 kHz sine of the given peak. */
    void level (double peak)
    {
        // At fs a 1 kHz cycle is 48 samples, and the 0.3 rad offset leaves the sample peak just
        // under peak (0.9993 × peak at i = 10). The 8× copy has no offset and hits peak exactly at
        // sample 96, where the phase is π/2.
        for (auto& b : base)
            for (int i = 0; i < blockSize; ++i)
                b[(size_t) i] = peak * std::sin (2.0 * 3.14159265358979 * 1000.0 * i / fs + 0.3);
        for (auto& o : over)
            for (size_t i = 0; i < o.size(); ++i)
                o[i] = peak * std::sin (2.0 * 3.14159265358979 * 1000.0 * (double) i / (8.0 * fs));
    }

    /** One block through every metering point, as the processor runs them. */
    void block (bool active, float trimDb = 0.0f, float skyNow = 0.0f, float grip = 0.0f, bool foldDown = true)
    {
        const int n = set.size();
        // beginBlock comes first and takes the activity and fold-down flags for all the
        // measurements that follow.
        bank->beginBlock (active, foldDown);
        bank->measureInput (basePtrs.data(), n, blockSize);
        bank->measureInputLevel (basePtrs.data(), n, blockSize);
        double truePeak = 0.0;   // the processor has it from the clipper
        // The true peak fed to the bank is the largest oversampled peak over all channels.
        for (int ch = 0; ch < n; ++ch)
            truePeak = std::max (truePeak, MeterMath::channelPeak (overPtrs[(size_t) ch], blockSize * 8));
        bank->measureTruePeak (truePeak);
        bank->updateGainReduction (skyNow, grip, grip > 1.5f, blockSize);
        bank->measureOutputPeaks (basePtrs.data(), n, blockSize);
        // TRIM is set after measureTruePeak, so this block's true peak still carries the previous
        // call's trim, while the TRIM peak measured next already carries this one.
        bank->setTrimApplied (trimDb);
        bank->measureTrimPeak (basePtrs.data(), n, blockSize);
        bank->measureOutputLoudness (basePtrs.data(), n, blockSize);
        bank->measureCorrelation (basePtrs.data(), n, blockSize);
    }
};

/** Every reading the editor sees, by name. */
std::vector<std::pair<const char*, float>> snapshot (const MeterBank& b)
{
    // The pair order is fixed, so before[k] and after[k] in the reset test always name the same
    // reading.
    const auto& l = b.getLoudness();
    return {
        { "inputPeak0", b.getInputPeak (0) },
        { "inputPeak1", b.getInputPeak (1) },
        { "truePeakRaw", b.getTruePeakRaw() },
        { "truePeakMax", b.getTruePeakMax() },
        { "truePeakOver", b.isTruePeakOver() ? 1.0f : 0.0f },
        { "outputSamplePeak", b.getOutputSamplePeak() },
        { "lfePeak", b.getLfePeak() },
        { "trimPeak", b.getTrimPeak() },
        { "foldDownTruePeak", b.getFoldDownTruePeak() },
        { "grMax", b.getGrMaxDb() },
        { "sustainedGr", b.getSustainedGrDb() },
        { "peakGrHeld", b.getPeakGrHeldDb() },
        { "correlation", b.getCorrelation() },
        { "inputLevel0", b.getInputLevelDb (0) },
        { "momentary", l.getMomentaryLufs() },
        { "shortTerm", l.getShortTermLufs() },
        { "integrated", l.getIntegratedLufs() },
        { "range", l.getLoudnessRange() },
        { "inputShortTerm", l.getInputShortTermLufs() },
        { "inputIntegrated", l.getInputIntegratedLufs() },
    };
}
}

TEST (MeterBank, ResetTargetsClearExactlyTheirReadings)
{
    // target is the argument to resetReadout; clears lists the snapshot names that must read 0 or
    // -140 afterwards.
    struct Case
    {
        int target;
        std::vector<std::string> clears;
    };
    // Target 8 clears everything except foldDownTruePeak, sustainedGr, peakGrHeld, correlation and
    // inputLevel0.
    const std::vector<Case> cases {
        { 0, { "truePeakRaw", "truePeakMax", "truePeakOver" } },
        { 1, { "outputSamplePeak" } },
        { 2, { "lfePeak" } },
        { 3, { "trimPeak" } },
        { 4, { "grMax" } },
        { 5, { "integrated", "inputIntegrated", "inputShortTerm" } },
        { 6, { "range" } },
        { 7, { "foldDownTruePeak" } },
        { 8, { "inputPeak0", "inputPeak1", "truePeakRaw", "truePeakMax", "truePeakOver", "outputSamplePeak", "lfePeak", "trimPeak", "grMax", "momentary", "shortTerm", "integrated", "range", "inputShortTerm", "inputIntegrated" } },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh bank, so one target's reset cannot affect the next case.
        BankFixture f;
        // Loud then quiet, so the loudness range is above zero, with a trim that makes an over.
        f.level (1.0);
        // 800 blocks is 8 s at full scale, then 8 s at 0.05. Every block uses trim 3, sky 2 and
        // grip 4, so the grip flag is true.
        for (int i = 0; i < 800; ++i)
            f.block (true, 3.0f, 2.0f, 4.0f);
        f.level (0.05);
        for (int i = 0; i < 800; ++i)
            f.block (true, 3.0f, 2.0f, 4.0f);

        const auto before = snapshot (*f.bank);
        for (const auto& [name, value] : before)
            ASSERT_TRUE (value != 0.0f && value != -140.0f) << name << " is not set up";

        f.bank->resetReadout (c.target);
        const auto after = snapshot (*f.bank);

        for (size_t k = 0; k < before.size(); ++k)
        {
            const std::string name = before[k].first;
            // Either floor value counts as cleared, because some readings are linear and some are
            // in dB.
            const bool cleared = after[k].second == 0.0f || after[k].second == -140.0f;
            const bool expected = std::find (c.clears.begin(), c.clears.end(), name) != c.clears.end();
            EXPECT_EQ (cleared, expected) << "target " << c.target << ": " << name;
        }
    }
}

TEST (MeterBank, TruePeakUsesThePreviousBlocksTrim)
{
    BankFixture f;
    // A peak of 10^(-1/20) ≈ 0.891.
    f.level (std::pow (10.0, -1.0 / 20.0));   // -1 dBTP
    f.block (true, 0.0f);
    EXPECT_NEAR (f.bank->getTruePeakMaxDb(), -1.0, 0.01);
    EXPECT_FALSE (f.bank->isTruePeakOver());

    f.block (true, 3.0f);   // this block's TRIM is not yet in its own true peak...
    EXPECT_NEAR (f.bank->getTruePeakMaxDb(), -1.0, 0.01);
    EXPECT_FALSE (f.bank->isTruePeakOver());

    f.block (true, 3.0f);   // ...but in the next one's
    // -1 dBTP plus the previous block's 3 dB gives 2 dBTP, which is over.
    EXPECT_NEAR (f.bank->getTruePeakMaxDb(), 2.0, 0.01);
    EXPECT_TRUE (f.bank->isTruePeakOver());
    // The raw value stays the untrimmed peak.
    EXPECT_NEAR (f.bank->getTruePeakRaw(), std::pow (10.0, -1.0 / 20.0), 1.0e-3);
}

TEST (MeterBank, GripReductionIsHeldHalfASecondThenFallsAt20dBPerSecond)
{
    BankFixture f;
    f.level (0.1);
    // Grip is 6 dB in this block only; the later blocks default to grip 0.
    f.block (true, 0.0f, 0.0f, 6.0f);
    EXPECT_FLOAT_EQ (f.bank->getPeakGrHeldDb(), 6.0f);

    for (int i = 0; i < 50; ++i)   // 500 ms
        f.block (true);
    EXPECT_FLOAT_EQ (f.bank->getPeakGrHeldDb(), 6.0f);

    // 100 ms past the hold at 20 dB/s is 2 dB, so 6 → 4.
    for (int i = 0; i < 10; ++i)   // 100 ms of fall
        f.block (true);
    EXPECT_NEAR (f.bank->getPeakGrHeldDb(), 4.0f, 1.0e-4);

    // Another 300 ms would take it 6 dB further, to -2, but it stops at 0.
    for (int i = 0; i < 30; ++i)
        f.block (true);
    EXPECT_EQ (f.bank->getPeakGrHeldDb(), 0.0f);   // never below zero

    EXPECT_FLOAT_EQ (f.bank->getGrMaxDb(), 6.0f);
}

TEST (MeterBank, GainReductionStripAndHostValue)
{
    BankFixture f;
    f.level (0.1);
    f.block (true, 0.0f, 2.0f, 3.0f);
    // The second block has sustained 2.5 and grip 1, so the grip maximum since the last sample is
    // still 3.
    f.block (true, 0.0f, 2.5f, 1.0f);

    auto s = f.bank->takeGRStripSample();
    EXPECT_FLOAT_EQ (s.sustained, -2.5f);
    // -(2.5 + 3): the sustained value plus the grip peak since the previous sample.
    EXPECT_FLOAT_EQ (s.peak, -5.5f);   // the grip peak since the previous sample
    s = f.bank->takeGRStripSample();
    EXPECT_FLOAT_EQ (s.peak, -2.5f);   // taken: nothing since

    // The sustained 2.5 plus the held grip of 3.
    EXPECT_FLOAT_EQ (f.bank->hostGainReductionDb(), 2.5f + 3.0f);
    f.block (true, 0.0f, 40.0f, 0.0f);
    // 40 plus the still-held 3 is 43, which is capped at 35.
    EXPECT_FLOAT_EQ (f.bank->hostGainReductionDb(), 35.0f);
}

TEST (MeterBank, ActivityRestartsMaximaButNotLevelCorrelationOrFoldDownPeak)
{
    BankFixture f;
    f.level (0.5);
    for (int i = 0; i < 10; ++i)
        f.block (true, 0.0f, 1.0f, 2.0f);
    ASSERT_GT (f.bank->getOutputSamplePeak(), 0.4f);

    // Inactive (stopped and silent host): maxima hold, the input level still follows.
    f.level (0.0);
    // Inactive silent blocks leave the maxima untouched, but the input level keeps decaying.
    for (int i = 0; i < 10; ++i)
        f.block (false);
    EXPECT_GT (f.bank->getOutputSamplePeak(), 0.4f);
    EXPECT_GT (f.bank->getGrMaxDb(), 2.9f);
    const float levelWhileStopped = f.bank->getInputLevelDb (0);
    EXPECT_LT (levelWhileStopped, -7.0f);

    const float correlation = f.bank->getCorrelation();
    const float foldDownPeak = f.bank->getFoldDownTruePeak();
    f.level (0.01);
    // The first active block restarts the output and input peaks from this block's 0.01 and grMax
    // from this block's grip of 0.
    f.block (true);   // activity starts again
    EXPECT_NEAR (f.bank->getOutputSamplePeak(), 0.01f, 1.0e-3);
    EXPECT_NEAR (f.bank->getInputPeak (0), 0.01f, 1.0e-3);
    EXPECT_EQ (f.bank->getGrMaxDb(), 0.0f);
    EXPECT_EQ (f.bank->getCorrelation(), correlation);
    EXPECT_EQ (f.bank->getFoldDownTruePeak(), foldDownPeak);
    EXPECT_LT (f.bank->getInputLevelDb (0), levelWhileStopped);
}

TEST (MeterBank, InputLevelFollowsWithA300msTimeConstant)
{
    MeterBank bank;
    // A single 14400-sample block of 300 ms, mono centre, with no LFE.
    bank.prepare (fs, 14400, { 0 }, {}, ChannelMap::fromPositions ({ ChannelMap::centre }));
    std::vector<double> dc (14400, 1.0);   // 300 ms
    const double* mono[1] { dc.data() };

    EXPECT_EQ (bank.getInputLevelDb (0), -140.0f);
    bank.measureInputLevel (mono, 1, 14400);
    // DC of 1.0 for one time constant reaches 1 - e^-1 ≈ 0.632, about -3.98 dB.
    EXPECT_NEAR (bank.getInputLevelDb (0), 20.0 * std::log10 (1.0 - std::exp (-1.0)), 1.0e-3);
    EXPECT_EQ (bank.getInputLevelDb (1), bank.getInputLevelDb (0));   // mono: channel 0 on both sides
}

TEST (MeterBank, ABlockOfEveryMeterAllocatesNothing)
{
    BankFixture f;
    f.level (0.7);

    // Counting starts after the fixture and level() have allocated, so only metering is counted.
    AllocationCounter::Scope allocations;
    for (int i = 0; i < 1200; ++i)   // 12 s: range computations and a correlation window turn-over
        f.block (true, 1.0f, 1.0f, 2.0f, i > 600);
    f.bank->resetReadout (5);
    f.bank->resetReadout (8);
    f.block (true);
    EXPECT_EQ (allocations.finish(), 0u);
}
