// The limiter engine's behaviour: grip curve, sky reference and skyhook dynamics, and how the
// processor wires them (LFE, ceiling, NaN input, readings, reset, allocation).
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "EngineRunner.h"
#include "support/ProcessorHarness.h"
#include "dsp/KWeightingFilter.h"
#include "engine/ParameterIds.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double twoPi = 6.283185307179586;

double toGain (double db) { return std::pow (10.0, db / 20.0); }

/** K-weighted loudness (LUFS) of a unit-amplitude sine at the given frequency. */
double unitSineLoudness (double frequency, double sampleRate)
{
    KWeightingFilter k;
    k.prepare (sampleRate);
    double sum = 0.0;
    const int settle = (int) sampleRate, length = 4 * (int) sampleRate;
    for (int i = 0; i < settle + length; ++i)
    {
        const double y = k.processSample (std::sin (twoPi * frequency * i / sampleRate));
        if (i >= settle)
            sum += y * y;
    }
    return 10.0 * std::log10 (sum / length) - 0.691;
}

StabilizerEngine::Controls plainControls()
{
    StabilizerEngine::Controls c;
    c.gainDb = 0.0f;
    c.ceilingDb = -1.0f;
    c.energy = 0.0f;
    c.foresight = 0.0f;
    return c;
}
}

//==============================================================================
TEST (GripStage, ThresholdAndKneeFollowGrip)
{
    // A steady 8x level settles the grip reduction on its static curve. Ceiling -1 dB.
    struct Row
    {
        float grip;
        double levelDb, expectedGr;
    };
    const Row rows[] = {
        { 0.0f, -3.5, 0.0 },   // T -1, W 4.8: the knee starts at -3.4
        { 0.0f, -3.4, 0.0 },
        { 0.0f, -2.2, 0.15 },   // 1.2^2 / 9.6
        { 0.0f, -1.0, 0.6 },   // at T: (W/2)^2 / 2W = W/8
        { 0.0f, 1.4, 2.4 },   // the knee ends at T + 2.4
        { 0.0f, 3.0, 4.0 },   // above it: level - T
        { 100.0f, -7.7, 0.0 },   // T -7, W 1.2: the knee starts at -7.6
        { 100.0f, -7.0, 0.15 },
        { 100.0f, -6.4, 0.6 },
        { 100.0f, -5.0, 2.0 },
    };

    for (const auto& r : rows)
    {
        StabilizerEngine engine;
        engine.prepare (48000.0, 64, 2, { 0, 1 });
        auto controls = plainControls();
        controls.grip = r.grip;
        engine.beginBlock (controls);

        std::vector<double> left (512, toGain (r.levelDb)), right (512, -0.5 * toGain (r.levelDb));
        double* up[] = { left.data(), right.data() };
        engine.processOversampled (up, 2, 64, 48000.0);

        const auto& grip = engine.getGripStage();
        EXPECT_NEAR (grip.getThreshold(), r.grip == 0.0f ? -1.0 : -7.0, 1.0e-12);
        EXPECT_NEAR (grip.getKneeWidth(), r.grip == 0.0f ? 4.8 : 1.2, 1.0e-12);
        EXPECT_NEAR (grip.getReduction(), r.expectedGr, 1.0e-9) << "grip " << r.grip << " level " << r.levelDb;
        EXPECT_NEAR (engine.getReadings().gripBlockMaxDb, r.expectedGr, 1.0e-5) << "grip " << r.grip << " level " << r.levelDb;

        // Both linked channels carry the same gain at the end of the block.
        const double applied = left.back() / toGain (r.levelDb);
        EXPECT_NEAR (right.back() / (-0.5 * toGain (r.levelDb)), applied, 1.0e-12);
    }
}

//==============================================================================
TEST (Skyhook, SteadyToneAtCeilingMinus16LuAsksForNoSustainedReduction)
{
    // The sky reference carries +16 dB: a programme 16 LU under the ceiling sits exactly on it.
    const double fs = 48000.0, freq = 997.0;
    const double unitLoudness = unitSineLoudness (freq, fs);

    struct Row
    {
        double luBelowCeiling, minimum, maximum;
    };
    const Row rows[] = {
        { 16.5, 0.0, 0.0 },   // below: nothing, exactly
        { 16.0, 0.0, 0.001 },   // on it: nothing that would be applied
        { 14.0, 1.5, 2.5 },   // 2 LU above: about 2 dB of sustained reduction
    };

    for (const auto& r : rows)
    {
        EngineRunner runner (fs, 480, 2, { 0, 1 });
        runner.controls = plainControls();
        const double amplitude = toGain (-1.0 - r.luBelowCeiling - unitLoudness);

        float largest = 0.0f, gripLargest = 0.0f;
        runner.run (
            1000, 480, [&] (int, long i)
            { return amplitude * std::sin (twoPi * freq * (double) i / fs); },
            [&] (int block, double* const*, int)
            {
                if (block > 800)   // 8 s in: settled
                    largest = std::max (largest, runner.engine.getReadings().sustainedGrDb);
                gripLargest = std::max (gripLargest, runner.engine.getReadings().gripBlockMaxDb);
            });

        EXPECT_EQ (gripLargest, 0.0f);
        EXPECT_GE (largest, r.minimum) << r.luBelowCeiling << " LU under the ceiling";
        EXPECT_LE (largest, r.maximum) << r.luBelowCeiling << " LU under the ceiling";
    }
}

TEST (Skyhook, TargetStepsOverThreeDbAreRampedOverFiftyTicks)
{
    SkyhookSuspension s;
    s.setComposure (0.5f);

    // A step of 10 dB: the tick that sees it starts a ramp from where the spring put the
    // position; 50 equal steps later it is there. New targets are ignored meanwhile.
    std::vector<float> positions;
    for (int tick = 1; tick <= 50; ++tick)
    {
        s.tick (tick < 20 ? 10.0 : 0.5, 0.0f);
        positions.push_back (s.getPosition());
        EXPECT_EQ (s.getVelocity(), 0.0f);
        EXPECT_EQ (s.isSlewing(), tick < 50) << tick;
    }

    const float step = (10.0f - positions[0]) / 49.0f;
    EXPECT_NEAR (step, 0.2f, 0.001f);
    for (size_t k = 1; k < positions.size(); ++k)
        EXPECT_NEAR (positions[k] - positions[k - 1], step, 1.0e-5f) << k;
    EXPECT_EQ (s.getNow(), 10.0f);

    // A step of 2.9 dB is the spring's: after one tick the position has barely moved.
    SkyhookSuspension spring;
    spring.setComposure (0.5f);
    spring.tick (2.9, 0.0f);
    EXPECT_FALSE (spring.isSlewing());
    EXPECT_GT (spring.getPosition(), 0.0f);
    EXPECT_LT (spring.getPosition(), 0.01f);
}

TEST (Skyhook, SilenceRampsTheReductionToZeroAndStopsTheWobble)
{
    // 48-sample blocks at 48 kHz: one control tick per block.
    const double fs = 48000.0;
    EngineRunner runner (fs, 48, 2, { 0, 1 });
    runner.controls = plainControls();
    runner.controls.energy = 100.0f;   // the wobble runs

    const long loudSamples = 4 * (long) fs;
    std::vector<float> sky;
    std::vector<double> phase;
    std::vector<bool> silent;

    runner.run (
        6000, 48, [&] (int ch, long i)
        { return i < loudSamples ? 0.6 * std::sin (twoPi * 440.0 * (double) i / fs + ch) : 0.0; },
        [&] (int, double* const*, int)
        {
            sky.push_back (runner.engine.getReadings().sustainedGrDb);
            phase.push_back (runner.engine.getSkyhook().getWobblePhase());
            silent.push_back (runner.engine.getSkyReference().isSilent());
        });

    const size_t loudBlocks = (size_t) (loudSamples / 48);
    ASSERT_GT (sky[loudBlocks - 1], 3.0f) << "the loud part must hold a large sustained reduction";
    ASSERT_GT (phase[loudBlocks - 1], 3.9);

    // Silence is recognised within a second (the 50 ms mean square falls under -60 dB).
    size_t firstSilent = loudBlocks;
    while (firstSilent < silent.size() && ! silent[firstSilent])
        ++firstSilent;
    ASSERT_LT (firstSilent, loudBlocks + 1000);
    ASSERT_GT (sky[firstSilent - 1], 3.0f);

    // From there the target is 0, more than 3 dB away: the spring's step of that tick, then a
    // straight ramp that reaches 0 on the 50th tick (50 ms).
    const float step = sky[firstSilent] / 49.0f;
    EXPECT_NEAR (step, sky[firstSilent - 1] / 50.0f, 0.02f * step);
    for (size_t k = 1; k < 50; ++k)
        EXPECT_NEAR (sky[firstSilent + k - 1] - sky[firstSilent + k], step, 1.0e-4f * sky[firstSilent - 1]) << k;

    for (size_t b = firstSilent + 50; b < sky.size(); ++b)
        ASSERT_EQ (sky[b], 0.0f) << b;

    // The wobble clock stands still while silent.
    for (size_t b = firstSilent; b < phase.size(); ++b)
        ASSERT_EQ (phase[b], phase[firstSilent - 1]) << b;
}

//==============================================================================
// The sky reference time moves toward its target by 1 - e^-0.1 of the way per block when it
// falls and by 1 - e^-0.025 when it rises.
const double skyTauFallPerBlock = 1.0 - std::exp (-0.1);
const double skyTauRisePerBlock = 1.0 - std::exp (-0.025);

TEST (SkyReference, ForesightZeroSettlesTheSmoothingTimeOnOneSecond)
{
    const double fs = 48000.0;
    auto steadyTone = [&] (int, long i)
    { return 0.5 * std::sin (twoPi * 200.0 * (double) i / fs); };

    for (const float foresight : { 0.0f, 100.0f })
    {
        EngineRunner runner (fs, 512, 2, { 0, 1 });
        runner.controls = plainControls();
        runner.controls.foresight = foresight;

        // The requested time is taken over at the start of the next block, then adapts.
        runner.engine.setSkyTau (3.0);
        EXPECT_EQ (runner.engine.getSkyReference().getSkyTau(), 1.0);
        runner.run (1, 512, steadyTone, [] (int, double* const*, int) {});
        if (foresight == 0.0f)
        {
            EXPECT_NEAR (runner.engine.getSkyReference().getSkyTau(), 3.0 + (1.0 - 3.0) * skyTauFallPerBlock, 1.0e-15);
        }

        runner.run (600, 512, steadyTone, [] (int, double* const*, int) {});

        // A steady level has no slope: with Foresight the time lengthens to its 3 s maximum,
        // without it the time returns to 1 s.
        EXPECT_NEAR (runner.engine.getSkyReference().getSkyTau(), foresight == 0.0f ? 1.0 : 3.0, 1.0e-9) << foresight;
    }
}

TEST (SkyReference, RequestedTimesAreClampedAndResetReturnsToOneSecond)
{
    EngineRunner runner (48000.0, 256, 1, { 0 });
    runner.controls = plainControls();
    auto silence = [] (int, long)
    { return 0.0; };

    runner.engine.setSkyTau (10.0);
    runner.run (1, 256, silence, [] (int, double* const*, int) {});
    EXPECT_NEAR (runner.engine.getSkyReference().getSkyTau(), 3.0 + (1.0 - 3.0) * skyTauFallPerBlock, 1.0e-15);

    runner.engine.setSkyTau (0.01);
    runner.run (1, 256, silence, [] (int, double* const*, int) {});
    EXPECT_NEAR (runner.engine.getSkyReference().getSkyTau(), 0.3 + (1.0 - 0.3) * skyTauRisePerBlock, 1.0e-15);

    runner.engine.setSkyTau (2.0);   // pending when the host stops: dropped with the rest
    runner.engine.reset();
    EXPECT_EQ (runner.engine.getSkyReference().getSkyTau(), 1.0);
    runner.run (1, 256, silence, [] (int, double* const*, int) {});
    EXPECT_EQ (runner.engine.getSkyReference().getSkyTau(), 1.0);
}

//==============================================================================
TEST (Engine, ResetLeavesNothingOfThePast)
{
    // Whatever ran before, a reset engine continues exactly like a freshly prepared one.
    const double fs = 44100.0;
    auto loud = [&] (int ch, long i)
    { return 1.5 * std::sin (twoPi * 80.0 * (double) i / fs + ch) * (1.0 + std::sin ((double) i * 0.0003)); };

    EngineRunner used (fs, 256, 2, { 0, 1 }), fresh (fs, 256, 2, { 0, 1 });
    used.controls.gainDb = fresh.controls.gainDb = 6.0f;
    used.run (300, 256, loud, [] (int, double* const*, int) {});
    ASSERT_GT (used.engine.getReadings().sustainedGrDb, 1.0f);

    used.engine.reset();
    used.oversampler.reset();
    used.position = 0;

    std::vector<double> a, b;
    used.run (200, 256, loud, [&] (int, double* const* up, int n)
              { a.insert (a.end(), up[1], up[1] + 8 * n); });
    fresh.run (200, 256, loud, [&] (int, double* const* up, int n)
               { b.insert (b.end(), up[1], up[1] + 8 * n); });
    ASSERT_EQ (a, b);
}

TEST (Engine, NothingLeavesTheClipperAboveTheCeiling)
{
    // Programme driven 12 dB into the limiter; every 8x sample after the clipper is under C.
    for (const float ceiling : { -1.0f, -6.0f, 0.0f, -24.0f })
        for (const float grip : { 0.0f, 100.0f })
        {
            const double fs = 48000.0;
            EngineRunner runner (fs, 512, 2, { 0, 1 });
            runner.controls.gainDb = 12.0f;
            runner.controls.ceilingDb = ceiling;
            runner.controls.grip = grip;

            juce::AudioBuffer<double> programme (2, 48000 * 3);
            ProcessorHarness::fillProgramme (programme, fs, 1.0f, 21u);

            const double limit = toGain (ceiling) * (1.0 + 1.0e-12);
            double loudest = 0.0;
            runner.run ((int) (programme.getNumSamples() / 512), 512,
                        [&] (int ch, long i)
                        { return programme.getSample (ch, (int) i); },
                        [&] (int, double* const* up, int n)
                        {
                            for (int ch = 0; ch < 2; ++ch)
                                for (int i = 0; i < 8 * n; ++i)
                                    loudest = std::max (loudest, std::abs (up[ch][i]));
                        });

            EXPECT_LE (loudest, limit) << "ceiling " << ceiling << " grip " << grip;
            EXPECT_GT (loudest, 0.5 * limit) << "the programme must reach the ceiling region";
        }
}

//==============================================================================
TEST (EngineInProcessor, LfeGetsGainButNoReduction)
{
    // 5.1: L R C LFE Ls Rs. The mains are driven hard; the LFE is a quiet tone that must come
    // out as if the mains were silent, only raised by Gain.
    const double fs = 48000.0;
    auto loaded = ProcessorHarness::make (juce::AudioChannelSet::create5point1(), fs, 512);
    auto idle = ProcessorHarness::make (juce::AudioChannelSet::create5point1(), fs, 512);
    for (auto* p : { loaded.get(), idle.get() })
        ProcessorHarness::setParameter (*p, ParameterIds::gain, 6.0f);

    const int lfe = 3;
    ASSERT_EQ (loaded->getLfeChannels(), std::vector<int> { lfe });

    juce::MidiBuffer midi;
    double lfeIn = 0.0, lfeOut = 0.0;
    for (int block = 0; block < 200; ++block)
    {
        juce::AudioBuffer<double> a (6, 512), b (6, 512);
        ProcessorHarness::fillProgramme (a, fs, 1.5f, 100u + (unsigned) block, block * 512);
        b.clear();
        for (int i = 0; i < 512; ++i)
        {
            const double v = 0.05 * std::sin (twoPi * 60.0 * (block * 512 + i) / fs);
            a.setSample (lfe, i, v);
            b.setSample (lfe, i, v);
            lfeIn += v * v;
        }

        loaded->processBlock (a, midi);
        idle->processBlock (b, midi);

        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ (a.getSample (lfe, i), b.getSample (lfe, i)) << block << ":" << i;
            lfeOut += a.getSample (lfe, i) * a.getSample (lfe, i);
        }
    }

    EXPECT_GT (loaded->getEngine().getReadings().sustainedGrDb, 3.0f);
    EXPECT_GT (loaded->getEngine().getReadings().gripBlockMaxDb, 0.0f);
    EXPECT_NEAR (10.0 * std::log10 (lfeOut / lfeIn), 6.0, 0.3);   // +6 dB of Gain
}

TEST (EngineInProcessor, NonFiniteInputIsTakenAsSilence)
{
    // After a block holding NaN and infinities, a processor continues exactly like one that
    // was given silence there, on the double and on the float path.
    const double fs = 48000.0;
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };

    for (const bool floatPath : { false, true })
    {
        auto poisoned = ProcessorHarness::make (juce::AudioChannelSet::stereo(), fs, 256);
        auto clean = ProcessorHarness::make (juce::AudioChannelSet::stereo(), fs, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < 120; ++block)
        {
            juce::AudioBuffer<double> a (2, 256);
            ProcessorHarness::fillProgramme (a, fs, 1.8f, 7u + (unsigned) block, block * 256);
            juce::AudioBuffer<double> b (a);

            if (block == 20)   // a whole block of NaN against a block of silence
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                    {
                        a.setSample (ch, i, bad[(size_t) (i % 3)]);
                        b.setSample (ch, i, 0.0);
                    }
            }
            else if (block == 50)   // single bad samples inside programme
            {
                for (int i = 0; i < 3; ++i)
                {
                    a.setSample (i % 2, 17 + 60 * i, bad[(size_t) i]);
                    b.setSample (i % 2, 17 + 60 * i, 0.0);
                }
            }

            if (floatPath)
            {
                juce::AudioBuffer<float> fa (2, 256), fb (2, 256);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                    {
                        fa.setSample (ch, i, (float) a.getSample (ch, i));
                        fb.setSample (ch, i, (float) b.getSample (ch, i));
                    }
                poisoned->processBlock (fa, midi);
                clean->processBlock (fb, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ (fa.getSample (ch, i), fb.getSample (ch, i)) << block << ":" << ch << ":" << i;
            }
            else
            {
                poisoned->processBlock (a, midi);
                clean->processBlock (b, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << block << ":" << ch << ":" << i;
            }
        }

        EXPECT_GT (poisoned->getEngine().getReadings().sustainedGrDb, 1.0f) << "the engine must still be working";
    }
}

TEST (EngineInProcessor, GripActiveHoldsEightyMilliseconds)
{
    const double fs = 48000.0;
    auto p = ProcessorHarness::make (juce::AudioChannelSet::stereo(), fs, 480);
    juce::MidiBuffer midi;

    std::vector<float> gripMax;
    std::vector<bool> active;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<double> buffer (2, 480);
        buffer.clear();
        if (block == 5)   // a 1 ms burst at 0 dBFS: grip reaches about 4 dB
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 48; ++i)
                    buffer.setSample (ch, i, std::sin (twoPi * 1000.0 * i / fs));

        p->processBlock (buffer, midi);
        gripMax.push_back (p->getEngine().getReadings().gripBlockMaxDb);
        active.push_back (p->getEngine().getReadings().gripActive);
    }

    // 80 ms = 3840 samples = 8 blocks after the last block gripping more than 1.5 dB.
    int last = -1;
    for (int b = 0; b < 40; ++b)
        if (gripMax[(size_t) b] > 1.5f)
            last = b;
    ASSERT_GE (last, 5);
    // The GR strip's sample carries the grip peak since the previous one, then starts again.
    const auto first = p->takeGRStripSample();
    EXPECT_GT (first.sustained - first.peak, 3.0f);
    const auto second = p->takeGRStripSample();
    EXPECT_EQ (second.sustained - second.peak, 0.0f);

    for (int b = 0; b < 40; ++b)
        EXPECT_EQ (active[(size_t) b], b >= 5 && b < last + 8) << b;
}

TEST (EngineInProcessor, ReleaseResourcesResetsTheEngine)
{
    const double fs = 44100.0;
    auto used = ProcessorHarness::make (juce::AudioChannelSet::stereo(), fs, 512);
    auto fresh = ProcessorHarness::make (juce::AudioChannelSet::stereo(), fs, 512);
    juce::MidiBuffer midi;

    used->setSkyTau (2.5);
    for (int block = 0; block < 100; ++block)
    {
        juce::AudioBuffer<double> buffer (2, 512);
        ProcessorHarness::fillProgramme (buffer, fs, 2.0f, 3u, block * 512);
        used->processBlock (buffer, midi);
    }
    ASSERT_GT (used->getEngine().getReadings().sustainedGrDb, 1.0f);
    ASSERT_NE (used->getEngine().getSkyReference().getSkyTau(), 1.0);

    used->releaseResources();
    EXPECT_EQ (used->getEngine().getSkyReference().getSkyTau(), 1.0);
    EXPECT_EQ (used->getEngine().getReadings().sustainedGrDb, 0.0f);
    EXPECT_FALSE (used->getEngine().getReadings().gripActive);

    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<double> a (2, 512);
        ProcessorHarness::fillProgramme (a, fs, 2.0f, 4u, block * 512);
        juce::AudioBuffer<double> b (a);
        used->processBlock (a, midi);
        fresh->processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << block << ":" << ch << ":" << i;
    }
}

TEST (EngineInProcessor, ProcessingAllocatesNothing)
{
    // Loud, silent and changing material, control changes and sky time requests, block sizes
    // up to the prepared maximum: not one allocation on the audio path.
    auto p = ProcessorHarness::make (juce::AudioChannelSet::create7point1point4(), 96000.0, 1024);
    const int channels = p->getTotalNumInputChannels();
    juce::AudioBuffer<double> work (channels, 1024);
    juce::AudioBuffer<float> floats (channels, 700);
    juce::MidiBuffer midi;
    const int sizes[] = { 1024, 1, 333, 1024, 64 };

    AllocationCounter::Scope scope;
    for (int round = 0; round < 40; ++round)
    {
        const int n = sizes[round % 5];
        juce::AudioBuffer<double> block (work.getArrayOfWritePointers(), channels, n);
        ProcessorHarness::fillProgramme (block, 96000.0, round % 7 == 3 ? 0.0f : 2.5f, 9u, round * 1024);
        p->setSkyTau (0.3 + 0.05 * round);
        p->processBlock (block, midi);
        p->processBlock (floats, midi);
    }
    EXPECT_EQ (scope.finish(), 0u);
}
