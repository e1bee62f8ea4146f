// The engine's fast path against the plain transcription of its rules, on long varied signals
// with changing controls and block sizes.
#include <gtest/gtest.h>

#include "EngineReference.h"
#include "dsp/Oversampler.h"
#include "engine/StabilizerEngine.h"

#include <random>
#include <sstream>

namespace
{
/** Seeded programme with everything the engine distinguishes: tones and noise from far below
    the knee to far over the ceiling, sudden steps, clicks, DC, sweeps and stretches of silence
    long enough to be called silent. */
std::vector<std::vector<double>> variedSignal (int numChannels, double sampleRate, double seconds, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    std::normal_distribution<double> gauss (0.0, 1.0);
    const int length = (int) (seconds * sampleRate);
    std::vector<std::vector<double>> out ((size_t) numChannels, std::vector<double> ((size_t) length, 0.0));
    const double twoPi = 6.283185307179586;

    for (int start = 0; start < length;)
    {
        const int segment = std::min (length - start, (int) ((0.2 + 1.3 * uni (rng)) * sampleRate));
        const int kind = (int) (uni (rng) * 7.0);
        const double level = std::pow (10.0, (-45.0 + 60.0 * uni (rng)) / 20.0);
        const double freq = 30.0 * std::pow (600.0, uni (rng));

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double chLevel = level * (0.5 + uni (rng));
            double smooth = 0.0;
            for (int i = 0; i < segment; ++i)
            {
                const double t = i / sampleRate;
                double v = 0.0;
                switch (kind)
                {
                    case 0: v = std::sin (twoPi * freq * t + ch); break;
                    case 1: v = gauss (rng); break;
                    case 2: v = 0.0; break;   // silence
                    case 3: v = (i % 4000 == 0) ? (gauss (rng) > 0 ? 4.0 : -4.0) : 0.01 * gauss (rng); break;   // clicks
                    case 4: v = (i < segment / 2 ? 0.05 : 1.0) * std::sin (twoPi * freq * t); break;   // step
                    case 5: v = 0.5 + 0.1 * std::sin (twoPi * 3.0 * t); break;   // DC
                    default: v = std::sin (twoPi * (freq + 2000.0 * t) * t); break;   // sweep
                }
                smooth = 0.8 * smooth + 0.2 * v;
                out[(size_t) ch][(size_t) (start + i)] = chLevel * (kind == 1 ? smooth * 2.0 : v);
            }
        }
        start += segment;
    }
    return out;
}

struct FastPathCase
{
    double sampleRate;
    int numChannels;
    std::vector<int> mains;
    int maxBlock;
    double seconds;
    unsigned seed;
};

void PrintTo (const FastPathCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << c.numChannels << " channels, blocks up to " << c.maxBlock;
}

double relativeDifference (double a, double b)
{
    const double scale = std::max (std::abs (a), std::abs (b));
    return scale < 1.0e-300 ? 0.0 : std::abs (a - b) / scale;
}
}

namespace
{
/** Runs the engine and the plain form side by side over a case and checks every 8x sample,
    the readings and the control state; form picks an instruction-set form of the recursion
    loop (the widest this CPU runs when null). */
void expectFastPathMatches (const FastPathCase& c, const StabilizerEngine::RecursionForm* form)
{
    StabilizerEngine fast;
    ReferenceEngine plain;
    fast.prepare (c.sampleRate, c.maxBlock, c.numChannels, c.mains);
    plain.prepare (c.sampleRate, c.maxBlock, c.mains);
    if (form != nullptr)
        fast.useRecursionForm (*form);

    Oversampler osFast, osPlain;
    osFast.prepare (c.maxBlock, c.numChannels, c.sampleRate);
    osPlain.prepare (c.maxBlock, c.numChannels, c.sampleRate);

    const auto signal = variedSignal (c.numChannels, c.sampleRate, c.seconds, c.seed);
    const int length = (int) signal[0].size();

    std::vector<std::vector<double>> a ((size_t) c.numChannels, std::vector<double> ((size_t) c.maxBlock));
    auto b = a;
    std::vector<double*> pa, pb;
    for (int ch = 0; ch < c.numChannels; ++ch)
    {
        pa.push_back (a[(size_t) ch].data());
        pb.push_back (b[(size_t) ch].data());
    }

    std::mt19937 rng (c.seed + 7);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    StabilizerEngine::Controls controls;
    double worst = 0.0;
    int blocks = 0, reducedBlocks = 0;

    for (int start = 0; start < length; ++blocks)
    {
        // Block sizes from 1 to the maximum; controls and the sky time change now and then.
        const int n = std::min (length - start, uni (rng) < 0.1 ? 1 + (int) (uni (rng) * 8) : 1 + (int) (uni (rng) * c.maxBlock));

        if (blocks % 40 == 0)
        {
            auto pick = [&] (float lo, float hi)
            { return uni (rng) < 0.15 ? (uni (rng) < 0.5 ? lo : hi) : (float) (lo + (hi - lo) * uni (rng)); };
            controls.gainDb = pick (-12.0f, 12.0f);
            controls.composure = pick (0.0f, 100.0f);
            controls.grip = pick (0.0f, 100.0f);
            controls.energy = pick (0.0f, 100.0f);
            controls.foresight = pick (0.0f, 100.0f);
            controls.ceilingDb = pick (-24.0f, 0.0f);
        }

        if (blocks % 97 == 50)
        {
            const double tau = 0.1 + 3.5 * uni (rng);
            fast.setSkyTau (tau);
            plain.setSkyTau (tau);
        }

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < n; ++i)
                a[(size_t) ch][(size_t) i] = b[(size_t) ch][(size_t) i] = signal[(size_t) ch][(size_t) (start + i)];

        fast.beginBlock (controls);
        fast.applyGain (pa.data(), c.numChannels, n);
        fast.updateSkyReference (pa.data(), c.numChannels, n);
        plain.processBase (pb.data(), c.numChannels, n, controls);

        double* const* upA = osFast.upsample (pa.data(), c.numChannels, n);
        double* const* upB = osPlain.upsample (pb.data(), c.numChannels, n);
        fast.processOversampled (upA, c.numChannels, n, c.sampleRate);
        plain.processOversampled (upB, c.numChannels, n, c.sampleRate);

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < 8 * n; ++i)
            {
                const double d = relativeDifference (upA[ch][i], upB[ch][i]);
                worst = std::max (worst, d);
                ASSERT_LE (d, 1.0e-12) << "block " << blocks << " channel " << ch << " sample " << i
                                       << ": " << upA[ch][i] << " vs " << upB[ch][i];
            }

        const auto& r = fast.getReadings();
        ASSERT_EQ (r.sustainedGrDb, plain.readings.sustainedGrDb) << "block " << blocks;
        ASSERT_EQ (r.gripBlockMaxDb, plain.readings.gripBlockMaxDb) << "block " << blocks;
        ASSERT_EQ (r.gripActive, plain.readings.gripActive) << "block " << blocks;
        // The fast recursions are arranged for fused multiply-adds, so the follower and the
        // slopes it feeds agree to rounding rather than bit for bit.
        ASSERT_LE (relativeDifference (fast.getSkyReference().getSkyTau(), plain.skyTau), 1.0e-12) << "block " << blocks;
        ASSERT_NEAR (fast.getSkyhook().getSlopeLong(), plain.slopeLong, 1.0e-9) << "block " << blocks;
        // The grip state only matters while it is applied; far below that a long release
        // leaves it at values whose last digits nothing reads.
        if (std::max (fast.getGripStage().getReduction(), plain.gripGr) > Reduction::applyThresholdDb)
        {
            ASSERT_LE (relativeDifference (fast.getGripStage().getReduction(), plain.gripGr), 1.0e-12) << "block " << blocks;
        }

        reducedBlocks += r.sustainedGrDb > 0.5f && r.gripBlockMaxDb > 0.5f ? 1 : 0;

        osFast.downsample (pa.data(), c.numChannels, n);
        osPlain.downsample (pb.data(), c.numChannels, n);
        start += n;
    }

    // The signal must have exercised both stages, not just passed through.
    EXPECT_GT (reducedBlocks, blocks / 10);
    std::ostringstream worstText;
    worstText << std::scientific << worst;
    ::testing::Test::RecordProperty ("worstRelativeDifference", worstText.str());
}
}

class EngineFastPath : public ::testing::TestWithParam<FastPathCase>
{
};

TEST_P (EngineFastPath, MatchesThePlainFormWithin1e12)
{
    expectFastPathMatches (GetParam(), nullptr);
}

TEST (EngineFastPathForms, EveryInstructionSetFormMatchesThePlainForm)
{
    // The run loop is built per instruction set; each form this CPU can run must hold.
    for (const auto& form : StabilizerEngine::recursionFormsForThisCpu())
    {
        SCOPED_TRACE (form.name);
        expectFastPathMatches (FastPathCase { 44100.0, 2, { 0, 1 }, 512, 12.0, 21u }, &form);
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, EngineFastPath, ::testing::Values (FastPathCase { 44100.0, 2, { 0, 1 }, 512, 40.0, 11u },   // stereo
                                                                      FastPathCase { 96000.0, 6, { 0, 1, 2, 4, 5 }, 480, 15.0, 12u },   // 5.1, LFE on 3
                                                                      FastPathCase { 48000.0, 1, { 0 }, 64, 15.0, 13u },   // mono, short blocks
                                                                      FastPathCase { 192000.0, 2, { 0, 1 }, 1024, 5.0, 15u },   // long release tails, counted in 8x samples
                                                                      FastPathCase { 32000.0, 18, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 }, 256, 8.0, 14u }   // more mains than the grip set
                                                                      ),
                          [] (const ::testing::TestParamInfo<FastPathCase>& param)
                          {
                              return std::to_string ((int) param.param.sampleRate) + "Hz_" + std::to_string (param.param.numChannels) + "ch";
                          });
