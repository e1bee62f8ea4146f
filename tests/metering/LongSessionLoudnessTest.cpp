// Long sessions: the loudness range read from values kept in order equals the sort of the whole
// history at every step; integrated loudness is exact under an hour of gated blocks and within
// a thousandth of a LU of the exact computation beyond it, on both sides of the meter.
#include <gtest/gtest.h>

#include "metering/GatedLoudnessIntegrator.h"
#include "metering/LoudnessMeter.h"
#include "metering/MeterMath.h"
#include "metering/OrderedLoudnessHistory.h"
#include <functional>

#include <cmath>
#include <random>

namespace
{
/** The integrated loudness of a list of gated mean squares, computed the plain way. */
double exactIntegrated (const std::vector<double>& gated)
{
    if (gated.empty())
        return MeterMath::silenceDb;

    double sum = 0.0;
    for (const double ms : gated)
        sum += ms;
    const double gate = 10.0 * std::log10 (sum / (double) gated.size()) - MeterMath::loudnessOffset - 10.0;
    const double threshold = MeterMath::lufsToMeanSquare (gate);

    double kept = 0.0;
    int n = 0;
    for (const double ms : gated)
        if (ms >= threshold)
        {
            kept += ms;
            ++n;
        }
    return 10.0 * std::log10 (kept / n) - MeterMath::loudnessOffset;
}
}   // namespace

TEST (OrderedLoudnessHistory, ReadsTheSameRangeAsSortingTheWholeHistoryAtEveryStep)
{
    // Passages at different levels, silence (under the absolute gate), repeated values and values
    // exactly at the gate, with chunks splitting many times over.
    std::mt19937 rng (11u);
    std::normal_distribution<float> spread (0.0f, 3.0f);
    OrderedLoudnessHistory ordered;
    ordered.prepare (4000);
    std::vector<float> history;

    for (int second = 0; second < 4000; ++second)
    {
        const int passage = (second / 150) % 5;
        float v = passage == 0 ? -23.0f + spread (rng) : passage == 1 ? -38.0f + spread (rng)
                                                     : passage == 2   ? -100.0f
                                                     : passage == 3   ? -14.0f
                                                                      : -70.0f + (float) (second % 3);
        if (second % 7 == 0)
            v = -20.0f;

        history.push_back (v);
        ordered.add (v);

        auto copy = history;
        ASSERT_EQ (ordered.loudnessRange(), LoudnessMeter::loudnessRangeOf (copy)) << "second " << second;
    }

    ordered.clear();
    EXPECT_EQ (ordered.size(), 0);
    EXPECT_EQ (ordered.loudnessRange(), 0.0f);
}

TEST (GatedLoudnessIntegrator, ExactUnderItsListAndWithinAThousandthOfALuBeyond)
{
    // 70 minutes of 100 ms steps (cap: 60 minutes) for three kinds of programme: a steady level,
    // levels spread evenly (the gate falls among many blocks) and passages far apart.
    struct Case
    {
        const char* name;
        std::function<double (int, std::mt19937&)> lufs;
    };
    const Case cases[] {
        { "steady", [] (int, std::mt19937&)
          { return -16.0; } },
        { "spread", [] (int, std::mt19937& r)
          { return std::uniform_real_distribution<double> (-50.0, -8.0) (r); } },
        { "passages", [] (int i, std::mt19937& r)
          { return ((i / 3000) % 3 == 0 ? -45.0 : -12.0) + std::normal_distribution<double> (0.0, 2.0) (r); } },
    };

    for (const auto& c : cases)
    {
        std::mt19937 rng (3u);
        GatedLoudnessIntegrator integrator;
        integrator.prepare (LoudnessMeter::gatedListCapacity);
        std::vector<double> all;

        for (int i = 0; i < 42000; ++i)
        {
            const double ms = MeterMath::lufsToMeanSquare (c.lufs (i, rng));
            integrator.add (ms);
            all.push_back (ms);

            if (i % 1500 == 0 || (i > 35990 && i < 36010) || i == 41999)
            {
                const double exact = exactIntegrated (all);
                if ((int) all.size() <= LoudnessMeter::gatedListCapacity)
                    ASSERT_EQ (integrator.integratedLufs(), (float) exact) << c.name << " at " << i;
                else
                    ASSERT_NEAR (integrator.integratedLufs(), exact, 0.001) << c.name << " at " << i;

                // The histogram alone, at any length.
                ASSERT_NEAR (integrator.integratedLufsFromBins(), exact, 0.001) << c.name << " at " << i;
            }
        }
        EXPECT_EQ (integrator.getCount(), 42000);

        // A clear empties the histogram too, and the next measurement starts from nothing.
        integrator.clear();
        EXPECT_EQ (integrator.integratedLufs(), MeterMath::silenceDb);
        integrator.add (MeterMath::lufsToMeanSquare (-30.0));
        EXPECT_NEAR (integrator.integratedLufsFromBins(), -30.0, 0.001);
    }
}

TEST (LoudnessMeter, SeventyMinuteProgrammeReadsTheExactIntegratedAndRangeOnBothSides)
{
    // 8 kHz mono keeps 70 minutes quick. Level passages of 20 to 80 s between -40 and -10 dBFS;
    // the reference measures the same samples the plain way: its own K-weighting, 100 ms
    // blocks, 400 ms windows, all gated windows kept, the range by sorting every value.
    constexpr double rate = 8000.0;
    constexpr int block = 800;
    const int blocks = 70 * 60 * 10;

    LoudnessMeter meter;
    meter.prepare (rate, block, { 0 }, ChannelMap::fromPositions ({ ChannelMap::centre }));

    KWeightingFilter filter;
    filter.prepare (rate);
    std::vector<double> ring, gated, shortTerms;

    std::mt19937 rng (8u);
    std::vector<double> buffer (block);
    const double* channels[1] { buffer.data() };
    double amplitude = 0.1;
    int passageLeft = 0;
    long t = 0;

    for (int b = 0; b < blocks; ++b)
    {
        if (passageLeft-- <= 0)
        {
            passageLeft = std::uniform_int_distribution<int> (200, 800) (rng);
            amplitude = std::pow (10.0, std::uniform_real_distribution<double> (-40.0, -10.0) (rng) / 20.0);
        }

        double sum = 0.0;
        for (int i = 0; i < block; ++i, ++t)
        {
            buffer[(size_t) i] = amplitude * (std::sin (2.0 * 3.14159265358979 * 440.0 * (double) t / rate) + 0.3 * std::sin (2.0 * 3.14159265358979 * 2300.0 * (double) t / rate));
            const double y = filter.processSample (buffer[(size_t) i]);
            sum += y * y;
        }
        meter.feedInput (channels, 1, block);
        meter.processOutput (channels, 1, block, true);

        ring.push_back (sum / block);
        if (ring.size() >= 4)
        {
            const double window = (ring[ring.size() - 1] + ring[ring.size() - 2] + ring[ring.size() - 3] + ring[ring.size() - 4]) / 4.0;
            if (MeterMath::meanSquareToLufs (window) > -70.0f)
                gated.push_back (window);
        }
        if ((b + 1) % 10 == 0 && ring.size() >= 30)
        {
            double s = 0.0;
            for (size_t k = ring.size() - 30; k < ring.size(); ++k)
                s += ring[k];
            shortTerms.push_back (MeterMath::meanSquareToLufs (s / 30.0));
        }
    }
    ASSERT_GT ((int) gated.size(), LoudnessMeter::gatedListCapacity);
    const double exact = exactIntegrated (gated);
    EXPECT_NEAR (meter.getIntegratedLufs(), exact, 0.001);
    EXPECT_NEAR (meter.getInputIntegratedLufs(), exact, 0.001);
    EXPECT_EQ (meter.getGatedBlockCount(), (int) gated.size());

    std::vector<float> values (shortTerms.begin(), shortTerms.end());
    EXPECT_NEAR (meter.getLoudnessRange(), LoudnessMeter::loudnessRangeOf (values), 1.0e-3);
    EXPECT_GT (meter.getLoudnessRange(), 10.0f);
}
