// The output after downsampling: no sample above the Ceiling for any input, setting, layout, rate
// or block size; inter-sample peaks held near it on loud programme; bit for bit the plain road
// where nothing exceeds; and the true-peak reading of what leaves the plug-in.
#include <gtest/gtest.h>

#include <ebur128.h>

#include "engine/CeilingClipper.h"
#include "engine/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/LoudProgramme.h"
#include "support/ProcessorHarness.h"
#include "support/TruePeakReference.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
using Set = juce::AudioChannelSet;

// One point in the parameter space. Aggregate initialisation fills the fields in declaration order
// (gain, grip, foresight, ceiling, trim), so a four-value initialiser leaves trim at 0 dB.
struct Setting
{
    float gainDb = 0.0f;
    float grip = 50.0f;
    float foresight = 50.0f;
    float ceilingDb = -1.0f;
    float trimDb = 0.0f;
};

// Sets all five parameters through the harness, so each run starts from the full setting and not
// from whatever a previous test left.
void apply (PluginProcessor& p, const Setting& s)
{
    ProcessorHarness::setParameter (p, ParameterIds::gain, s.gainDb);
    ProcessorHarness::setParameter (p, ParameterIds::grip, s.grip);
    ProcessorHarness::setParameter (p, ParameterIds::foresight, s.foresight);
    ProcessorHarness::setParameter (p, ParameterIds::ceiling, s.ceilingDb);
    ProcessorHarness::setParameter (p, ParameterIds::trim, s.trimDb);
}

// Result of one run: the processed audio, how many blocks it took, and the ceiling guard's
// counters read after the last block.
struct Run
{
    juce::AudioBuffer<double> output;
    int blocks = 0;
    OutputCeilingGuard::Counts counts;
};

/** The whole plug-in, block by block (double path). */
Run runProcessor (const juce::AudioBuffer<double>& input, const Set& layout, double fs, int blockSize, const Setting& s,
                  std::unique_ptr<PluginProcessor>* keep = nullptr)
{
    // A fresh processor per run, so no state carries over between cases.
    auto p = ProcessorHarness::make (layout, fs, blockSize);
    apply (*p, s);
    Run r;
    // The output starts as a copy of the input and is processed in place.
    r.output.makeCopyOf (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block is shorter: 1.5 s at 44100 Hz is 66150 samples, which at 512 per block is
        // 129 full blocks plus a final block of 102.
        const int n = std::min (blockSize, input.getNumSamples() - start);
        // A view onto the output's own channels at the current offset, so processBlock writes
        // straight into r.output without a copy.
        juce::AudioBuffer<double> view (r.output.getArrayOfWritePointers(), r.output.getNumChannels(), start, n);
        p->processBlock (view, midi);
        ++r.blocks;
    }

    // Counts are taken only after every block has run, so they cover the whole signal.
    r.counts = p->takeCeilingGuardCounts();
    // The caller may keep the processor to read its meters afterwards.
    if (keep != nullptr)
        *keep = std::move (p);
    return r;
}

/** The road as it was before the output guard: the clipped 8x block brought down once. */
Run runPlainRoad (const juce::AudioBuffer<double>& input, const Set& layout, double fs, int blockSize, const Setting& s)
{
    // This processor is built only to supply getMainChannels to the engine; it never processes
    // audio.
    auto probe = ProcessorHarness::make (layout, fs, blockSize);
    const int numChannels = input.getNumChannels();

    Oversampler oversampler;
    StabilizerEngine engine;
    oversampler.prepare (blockSize, numChannels, fs);
    engine.prepare (fs, blockSize, numChannels, probe->getMainChannels());

    // Trim is never given to the engine here, so this road runs without any trim stage.
    StabilizerEngine::Controls controls;
    controls.gainDb = s.gainDb;
    controls.grip = s.grip;
    controls.foresight = s.foresight;
    controls.ceilingDb = s.ceilingDb;

    Run r;
    r.output.makeCopyOf (input);
    std::vector<double*> channels ((size_t) numChannels);

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, input.getNumSamples() - start);
        for (int ch = 0; ch < numChannels; ++ch)
            channels[(size_t) ch] = r.output.getWritePointer (ch, start);

        // Same order per block as the processor's core: gain, sky reference, upsample, engine at
        // the oversampled rate, then clip and downsample each channel once.
        engine.beginBlock (controls);
        engine.applyGain (channels.data(), numChannels, n);
        engine.updateSkyReference (channels.data(), numChannels, n);
        double* const* up = oversampler.upsample (channels.data(), numChannels, n);
        engine.processOversampled (up, numChannels, n, fs);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Clips the one channel's n × factor oversampled samples to the ceiling before that
            // channel is downsampled. Downsampling can still raise samples above the ceiling, and
            // the guard exists to catch that.
            CeilingClipper::process (up + ch, 1, n * Oversampler::factor, (double) s.ceilingDb);
            oversampler.downsampleChannel (ch, channels[(size_t) ch], n);
        }
        ++r.blocks;
    }
    return r;
}

// Largest absolute sample over all channels; a silent or empty buffer gives 0.
double samplePeak (const juce::AudioBuffer<double>& b)
{
    double peak = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (b.getSample (ch, i)));
    return peak;
}

// Largest inter-sample peak over all channels, each read independently by the fine reference.
double truePeak16x (const juce::AudioBuffer<double>& b)
{
    double peak = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, TruePeakReference::peakOf (b.getReadPointer (ch), b.getNumSamples()));
    return peak;
}

struct Ebur128Reading
{
    double truePeak = 0.0;   // linear, 4x (libebur128's own interpolation)
    // Stays at -HUGE_VAL unless libebur128 writes a loudness.
    double integrated = -HUGE_VAL;
};

Ebur128Reading measureEbur128 (const juce::AudioBuffer<double>& b, double fs)
{
    const auto numChannels = (unsigned) b.getNumChannels();
    auto* st = ebur128_init (numChannels, (unsigned long) fs, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    // libebur128 takes interleaved frames: sample i of channel ch sits at i × numChannels + ch, so
    // in stereo the right channel of sample 3 lands at index 7.
    std::vector<double> interleaved ((size_t) b.getNumSamples() * numChannels);
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (unsigned ch = 0; ch < numChannels; ++ch)
            interleaved[(size_t) i * numChannels + ch] = b.getSample ((int) ch, i);
    ebur128_add_frames_double (st, interleaved.data(), (size_t) b.getNumSamples());

    Ebur128Reading r;
    for (unsigned ch = 0; ch < numChannels; ++ch)
    {
        double tp = 0.0;
        ebur128_true_peak (st, ch, &tp);
        // Keeps the loudest channel's true peak, matching how truePeak16x combines channels.
        r.truePeak = std::max (r.truePeak, tp);
    }
    ebur128_loudness_global (st, &r.integrated);
    ebur128_destroy (&st);
    return r;
}

// The floor of 1e-20 makes a zero peak read -400 dB instead of minus infinity, keeping the printed
// table and comparisons finite.
double toDb (double linear)
{
    return 20.0 * std::log10 (std::max (linear, 1.0e-20));
}

//==============================================================================
enum class Signal
{
    programme,
    square,
    quarterRateSine,
    noise
};

const char* nameOf (Signal s)
{
    switch (s)
    {
        case Signal::programme:
            return "programme";
        case Signal::square:
            return "square";
        case Signal::quarterRateSine:
            return "fs/4 sine";
        case Signal::noise:
            return "noise";
    }
    return "";
}

/** Full-scale test signals on every channel (the LFE of 5.1 included, full band). */
juce::AudioBuffer<double> makeSignal (Signal kind, int numChannels, double fs, double seconds)
{
    // Programme material comes from the shared generator; the other kinds are built sample by
    // sample below.
    if (kind == Signal::programme)
        return LoudProgramme::make<double> (numChannels, fs, seconds);

    const int length = (int) std::lround (seconds * fs);
    juce::AudioBuffer<double> b (numChannels, length);
    // Fixed seed, so the noise and every result that depends on it repeat from run to run.
    std::mt19937 rng (77u);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    const double pi = juce::MathConstants<double>::pi;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < length; ++i)
        {
            double v = 0.0;
            switch (kind)
            {
                case Signal::square:
                    // A 997 Hz square wave, with each channel shifted by a tenth of a period so
                    // the channels are not identical.
                    v = std::fmod (i * 997.0 / fs + 0.1 * ch, 1.0) < 0.5 ? 1.0 : -1.0;
                    break;
                case Signal::quarterRateSine:
                    // The samples run 0.707, 0.707, -0.707, -0.707, so the true peak of 1.0 lies
                    // between samples, about 3 dB above every sample value.
                    v = std::sin (0.5 * pi * i + 0.25 * pi);
                    break;   // samples at 0.707 of the peak
                case Signal::noise:
                    v = white (rng);
                    break;
                case Signal::programme:
                    break;
            }
            b.setSample (ch, i, v);
        }
    }
    return b;
}
}   // namespace

//==============================================================================
TEST (OutputCeiling, NoOutputSampleAboveTheCeilingForAnyLoudSignalSettingLayoutRateOrBlockSize)
{
    struct Layout
    {
        Set set;
        int blockSize;
    };
    // 5.1 is run at a block size of 97, which is not a power of two, to test blocks that are not
    // aligned.
    const Layout layouts[] { { Set::stereo(), 512 }, { Set::create5point1(), 97 } };
    const double rates[] { 44100.0, 48000.0, 96000.0 };
    int caseIndex = 0;

    for (const auto signal : { Signal::programme, Signal::square, Signal::quarterRateSine, Signal::noise })
    {
        for (const float grip : { 0.0f, 100.0f })
        {
            for (const float ceilingDb : { -1.0f, 0.0f, -6.5f })
            {
                for (const auto& layout : layouts)
                {
                    // The rate rotates with the case counter instead of multiplying the cases. 48
                    // runs share the three rates, 16 each.
                    const double fs = rates[caseIndex++ % 3];
                    const auto input = makeSignal (signal, layout.set.size(), fs, 1.5);
                    // Drive of 12 dB with foresight 0; trim stays at 0.
                    const Setting setting { 12.0f, grip, 0.0f, ceilingDb };
                    const auto run = runProcessor (input, layout.set, fs, layout.blockSize, setting);

                    // Linear ceiling: -1 dB is about 0.891, -6.5 dB about 0.473, 0 dB exactly 1.
                    const double ceiling = std::pow (10.0, ceilingDb / 20.0);
                    for (int ch = 0; ch < run.output.getNumChannels(); ++ch)
                    {
                        double peak = 0.0;
                        for (int i = 0; i < run.output.getNumSamples(); ++i)
                            peak = std::max (peak, std::abs (run.output.getSample (ch, i)));
                        // ASSERT stops at the first offending channel, and the message names the
                        // full case that failed.
                        ASSERT_LE (peak, ceiling) << nameOf (signal) << ", grip " << grip << ", ceiling " << ceilingDb
                                                  << ", " << layout.set.getDescription() << " channel " << ch << ", " << fs << " Hz";
                    }
                }
            }
        }
    }
}

TEST (OutputCeiling, FloatPathAndUnevenBlocksStayUnderTheCeiling)
{
    // Block lengths that change every call, some longer than prepared (split by the processor).
    constexpr double fs = 48000.0;
    auto p = ProcessorHarness::make (Set::stereo(), fs, 256);
    // Drive 12 dB, grip 0, foresight 0, ceiling -1 dB, on the float path this time.
    apply (*p, { 12.0f, 0.0f, 0.0f, -1.0f });
    const auto source = LoudProgramme::make<float> (2, fs, 2.0);
    juce::MidiBuffer midi;
    const float ceiling = (float) std::pow (10.0, -1.0 / 20.0);

    // The lengths cycle per call; 300 and 1000 exceed the prepared 256, and 1 and 3 test very
    // short blocks.
    const int lengths[] { 1, 7, 256, 300, 64, 1000, 3 };
    float peak = 0.0f;
    for (int start = 0, k = 0; start < source.getNumSamples(); ++k)
    {
        const int n = std::min (lengths[k % 7], source.getNumSamples() - start);
        juce::AudioBuffer<float> block (2, n);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, start, n);
        p->processBlock (block, midi);
        peak = std::max ({ peak, block.getMagnitude (0, 0, n), block.getMagnitude (1, 0, n) });
        start += n;
    }

    // The double value of the ceiling rounded to float may lie one float step above it.
    EXPECT_LE (peak, std::nextafter (ceiling, 2.0f));
    // The peak must also come within 1 % of the ceiling, which shows the material was really
    // driven into it rather than passing through quietly.
    EXPECT_GT (peak, ceiling * 0.99f);
}

TEST (OutputCeiling, MaterialThatNeverExceedsComesOutBitIdenticalToThePlainRoad)
{
    // The generated programme at the defaults and at Grip 0 without drive: the limiter works,
    // but nothing it brings down reaches the ceiling, so the guard must not touch a bit.
    constexpr double fs = 48000.0;
    const auto input = LoudProgramme::make<double> (2, fs, 6.0);

    // The two settings that must not reach the ceiling: the defaults, and -3 dB gain with grip 0
    // and a 0 dB ceiling.
    for (const Setting setting : { Setting { 0.0f, 50.0f, 50.0f, -1.0f }, Setting { -3.0f, 0.0f, 0.0f, 0.0f } })
    {
        const auto plain = runPlainRoad (input, Set::stereo(), fs, 512, setting);
        // The precondition is checked with the fine true peak of the plain road. If this fails,
        // the case itself is wrong, not the guard.
        ASSERT_LT (truePeak16x (plain.output), std::pow (10.0, setting.ceilingDb / 20.0)) << "the case must stay under the ceiling";

        const auto guarded = runProcessor (input, Set::stereo(), fs, 512, setting);
        // Neither an extra downsampling pass nor a clipped sample may be counted.
        EXPECT_EQ (guarded.counts.extraPasses, 0);
        EXPECT_EQ (guarded.counts.clippedSamples, 0);
        // memcmp compares the raw bytes, so even a last-bit rounding difference from an extra pass
        // would fail.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (plain.output.getReadPointer (ch), guarded.output.getReadPointer (ch),
                                    sizeof (double) * (size_t) input.getNumSamples()),
                       0)
                << "channel " << ch;
    }
}

TEST (OutputCeiling, LoudProgrammeAtGripZeroKeepsItsTruePeakWithinATenthOfADecibel)
{
    // Also prints the figures of the mend: sample peak, 4x (libebur128) and 16x true peak,
    // loudness change and extra downsampling passes per block, before (the plain road) and after.
    constexpr double fs = 48000.0;
    constexpr double seconds = 12.0;
    const float ceilingDb = -1.0f;

    // Header of the printed table: settings, then sample peak, 4x and 16x true peak before and
    // after, loudness change, and passes.
    std::printf ("\n%-10s %4s %4s | %8s %8s %8s | %8s %8s %8s %7s %8s\n", "signal", "grip", "fore",
                 "before", "4x", "16x", "after", "4x", "16x", "dLU", "passes");

    for (const auto signal : { Signal::programme, Signal::square, Signal::quarterRateSine })
    {
        const auto input = makeSignal (signal, 2, fs, seconds);

        for (const float grip : { 0.0f, 50.0f })
        {
            for (const float foresight : { 0.0f, 50.0f })
            {
                const Setting setting { 12.0f, grip, foresight, ceilingDb };
                const auto plain = runPlainRoad (input, Set::stereo(), fs, 512, setting);
                const auto guarded = runProcessor (input, Set::stereo(), fs, 512, setting);

                const auto before = measureEbur128 (plain.output, fs);
                const auto after = measureEbur128 (guarded.output, fs);
                const double before16 = toDb (truePeak16x (plain.output));
                const double after16 = toDb (truePeak16x (guarded.output));

                std::printf ("%-10s %4.0f %4.0f | %+8.2f %+8.2f %+8.2f | %+8.2f %+8.2f %+8.2f %+7.3f %8.4f\n",
                             nameOf (signal), grip, foresight,
                             toDb (samplePeak (plain.output)), toDb (before.truePeak), before16,
                             toDb (samplePeak (guarded.output)), toDb (after.truePeak), after16,
                             after.integrated - before.integrated,
                             (double) guarded.counts.extraPasses / guarded.blocks / 2.0);

                // Every signal must keep its samples under the ceiling.
                EXPECT_LE (samplePeak (guarded.output), std::pow (10.0, ceilingDb / 20.0));
                if (signal == Signal::programme)
                {
                    // Only the programme is held to within 0.1 dB in fine true peak; the square
                    // and the fs/4 sine are only printed.
                    EXPECT_LE (after16, ceilingDb + 0.1) << "grip " << grip << ", foresight " << foresight;
                }
            }
        }
    }
}

TEST (OutputCeiling, GuardAllocatesNothingOnTheAudioThread)
{
    constexpr double fs = 48000.0;
    // Six channels of loud programme to drive the 5.1 layout.
    const auto input = LoudProgramme::make<double> (6, fs, 1.0);
    auto p = ProcessorHarness::make (Set::create5point1(), fs, 512);
    apply (*p, { 12.0f, 0.0f, 0.0f, -1.0f });
    juce::MidiBuffer midi;
    // The block buffer is allocated before the counting scope opens, so its own allocation is not
    // counted.
    juce::AudioBuffer<double> block (6, 512);

    // Counts the allocations made from here until finish().
    AllocationCounter::Scope scope;
    // Only full 512-sample blocks are processed. One second at 48 kHz gives 93 blocks, and the
    // last 384 samples are dropped, so the processor never sees an odd length here.
    for (int start = 0; start + 512 <= input.getNumSamples(); start += 512)
    {
        for (int ch = 0; ch < 6; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 512);
        p->processBlock (block, midi);
    }
    EXPECT_EQ (scope.finish(), 0u);
    // A run that never needed the correction would pass trivially, so the guard's extra passes
    // must be non-zero.
    EXPECT_GT (p->takeCeilingGuardCounts().extraPasses, 0) << "the case must exercise the correction";
}

//==============================================================================
TEST (TruePeakReading, ReadsTheOutputsInterSamplePeakAndFlagsAnOverAfterTrim)
{
    // Loud programme held at -1 dB, then TRIM +2 dB: the output passes 0 dBFS. The reading must
    // agree with an independent 4x meter on what leaves the plug-in, and flag the over.
    constexpr double fs = 48000.0;
    const auto input = LoudProgramme::make<double> (2, fs, 8.0);

    std::unique_ptr<PluginProcessor> p;
    // Trim +2 dB on top of a -1 dB ceiling, so the output should reach about +1 dB and pass 0
    // dBFS.
    const auto run = runProcessor (input, Set::stereo(), fs, 512, { 12.0f, 0.0f, 0.0f, -1.0f, 2.0f }, &p);
    // The processor kept from the run, so its meters can be read after processing.
    const auto& meters = p->getMeters();

    // Skip the first block, which the previous block's TRIM (0) still measured.
    juce::AudioBuffer<double> trimmed (2, run.output.getNumSamples() - 512);
    for (int ch = 0; ch < 2; ++ch)
        trimmed.copyFrom (ch, 0, run.output, ch, 512, trimmed.getNumSamples());
    // An independent 4x reading by libebur128 on the same audio, without the first block.
    const double reference = toDb (measureEbur128 (trimmed, fs).truePeak);

    EXPECT_NEAR (meters.getTruePeakMaxDb(), reference, 0.1);
    // The true-peak maximum must not fall below the trimmed sample peak, apart from a 1e-4 dB
    // margin.
    EXPECT_GE (meters.getTruePeakMaxDb(), meters.getTrimPeakDb() - 1.0e-4);
    EXPECT_TRUE (meters.isTruePeakOver());
}

TEST (TruePeakReading, InterSamplePeakEstimatorMatchesAFineReferenceAcrossBlocks)
{
    // Sines at their worst phases and noise, measured in odd blocks: the 4x estimate never reads
    // above the fine 16x reference and stays within what 4x can see of it.
    constexpr double fs = 48000.0;
    const double pi = juce::MathConstants<double>::pi;

    struct Case
    {
        const char* name;
        std::function<double (int)> sample;
        double toleranceDb;
    };
    // Fixed seed, so the noise case gives the same result on every run.
    std::mt19937 rng (5u);
    std::vector<double> noise (20000);
    for (auto& v : noise)
        v = std::uniform_real_distribution<double> (-0.5, 0.5) (rng);

    const Case cases[] {
        { "fs/4 sine at 45 degrees", [&] (int i)
          { return 0.5 * std::sin (0.5 * pi * i + 0.25 * pi); },
          0.05 },
        { "5 kHz sine", [&] (int i)
          { return 0.5 * std::sin (2.0 * pi * 5000.0 * i / fs + 0.3); },
          0.05 },
        // White noise reaches the Nyquist frequency, beyond the band where 4x keeps within the
        // 0.69 dB BS.1770 gives for it; the output of the plug-in never does (its filters stop
        // at 0.44 of the rate).
        { "noise", [&] (int i)
          { return noise[(size_t) i]; },
          1.0 },
    };

    for (const auto& c : cases)
    {
        // Faded in and out, so that no edge rings in either interpolator.
        std::vector<double> x (20000);
        for (int i = 0; i < (int) x.size(); ++i)
        {
            // A linear ramp from 0 to 1 over the first and last 500 samples, and 1 in between.
            const double edge = std::min (1.0, std::min (i, (int) x.size() - 1 - i) / 500.0);
            // Smoothstep shaping of the ramp, 3e² − 2e³: at e = 0.5 the gain is 0.5 × 0.5 × 2 =
            // 0.5. Its slope is zero at both ends, so the fade starts and stops without a corner.
            x[(size_t) i] = c.sample (i) * edge * edge * (3.0 - 2.0 * edge);
        }

        InterSamplePeakEstimator estimator;
        // Prepared for blocks of 97 on one channel, matching the loop; 97 does not divide 20000,
        // so blocks straddle the signal's peaks.
        estimator.prepare (97, 1);
        double peak = 0.0;
        for (int start = 0; start < (int) x.size(); start += 97)
        {
            // A one-channel pointer array into x at the block's start; no samples are copied.
            const double* channel[] { x.data() + start };
            // Keeps the largest estimate over all blocks. The final block is cut to the 19
            // remaining samples.
            peak = std::max (peak, estimator.process (channel, 1, std::min (97, (int) x.size() - start), 0.0));
        }

        const double reference = TruePeakReference::peakOf (x.data(), (int) x.size());
        // The estimate may exceed the reference by at most 0.02 dB.
        EXPECT_LE (toDb (peak), toDb (reference) + 0.02) << c.name;
        // The estimate may fall short by at most each case's tolerance: 0.05 dB for the sines, 1
        // dB for the noise.
        EXPECT_GE (toDb (peak), toDb (reference) - c.toleranceDb) << c.name;
    }
}
