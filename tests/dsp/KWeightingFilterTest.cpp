#include <gtest/gtest.h>

#include "dsp/KWeightingFilter.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <complex>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

/** Magnitude in dB at f of a biquad cascade given as { b0, b1, b2, a1, a2 } rows. */
double cascadeDb (const std::vector<std::array<double, 5>>& stages, double f, double fs)
{
    const auto z1 = std::polar (1.0, -twoPi * f / fs);
    const auto z2 = z1 * z1;
    std::complex<double> h (1.0, 0.0);
    for (const auto& s : stages)
        h *= (s[0] + s[1] * z1 + s[2] * z2) / (1.0 + s[3] * z1 + s[4] * z2);
    return 20.0 * std::log10 (std::abs (h));
}

double measuredGainDb (double f, double fs)
{
    KWeightingFilter k;
    k.prepare (fs);
    double in = 0.0, out = 0.0;
    const int settle = (int) fs, length = 2 * (int) fs;
    for (int i = 0; i < settle + length; ++i)
    {
        const double x = std::sin (twoPi * f * i / fs);
        const double y = k.processSample (x);
        if (i >= settle)
        {
            in += x * x;
            out += y * y;
        }
    }
    return 10.0 * std::log10 (out / in);
}
}

TEST (KWeightingFilter, ShelfAndHighPassSitWhereDesigned)
{
    // High shelf of +4 dB around 1681.97 Hz (half of it at the corner), high pass at 38.13 Hz
    // with Q 0.5 (-6 dB at the corner); the other stage is close to 0 dB at each corner.
    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        EXPECT_NEAR (measuredGainDb (1681.97, fs), 2.0, 0.05) << fs;
        EXPECT_NEAR (measuredGainDb (38.13, fs), -6.02, 0.05) << fs;
        EXPECT_NEAR (measuredGainDb (15000.0, fs), 4.0, 0.15) << fs;
        EXPECT_NEAR (measuredGainDb (300.0, fs), 0.0, 0.2) << fs;   // both skirts meet here
        EXPECT_LT (measuredGainDb (10.0, fs), -20.0) << fs;
    }
}

TEST (KWeightingFilter, StaysCloseToThePublishedCurveAndAlikeAtEveryRate)
{
    // The 48 kHz table published with the loudness standard. This design's shelf is a little
    // wider: it sits under the table between 1 and 3 kHz, most (0.49 dB) near 1.6 kHz, between
    // the frequencies sampled here, which see up to 0.45 dB (a full-scale 997 Hz sine reads
    // -3.27 LUFS rather than -3.01); within 0.1 dB elsewhere.
    const std::vector<std::array<double, 5>> published {
        { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
        { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 }
    };

    for (const double f : { 25.0, 50.0, 100.0, 500.0, 997.0, 2000.0, 5000.0, 10000.0, 16000.0 })
    {
        const double ours = measuredGainDb (f, 48000.0);
        EXPECT_NEAR (ours, cascadeDb (published, f, 48000.0), f > 700.0 && f < 4000.0 ? 0.45 : 0.1) << f << " Hz";

        // The same curve at other rates (below where their Nyquist bends it).
        if (f <= 10000.0)
        {
            for (const double fs : { 44100.0, 96000.0, 192000.0 })
                EXPECT_NEAR (measuredGainDb (f, fs), ours, 0.05) << f << " Hz at " << fs;
        }
    }
}

TEST (KWeightingFilter, ResetClearsTheState)
{
    KWeightingFilter used, fresh;
    used.prepare (44100.0);
    fresh.prepare (44100.0);
    for (int i = 0; i < 1000; ++i)
        used.processSample (std::sin (i * 0.1) * 3.0);

    used.reset();
    for (int i = 0; i < 100; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        ASSERT_EQ (used.processSample (x), fresh.processSample (x)) << i;
    }
}

TEST (KWeightingFilter, BlockMethodsAgreeWithThePerSampleForm)
{
    // Noise with a DC step and silence, in uneven pieces (whole runs of 8 and leftovers), at
    // the lowest and highest rates: the 8-sample block form must keep to the recursion, and the
    // per-sample squares (the sky reference's) must be the recursion's own.
    for (const double fs : { 8000.0, 48000.0, 384000.0 })
    {
        SCOPED_TRACE (fs);
        std::vector<double> x (20000);
        unsigned state = 12345u;
        for (size_t i = 0; i < x.size(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            const double noise = (double) (state >> 8) / 16777216.0 - 0.5;
            x[i] = i < 6000 ? noise : (i < 12000 ? 0.7 + 0.01 * noise : (i < 15000 ? 0.0 : 2.0 * noise));
        }

        KWeightingFilter plain, summed, squared;
        plain.prepare (fs);
        summed.prepare (fs);
        squared.prepare (fs);

        std::vector<double> squares (x.size());
        const int pieces[] = { 3, 8, 61, 512, 7, 1, 1000, 16 };

        for (size_t pos = 0, k = 0; pos < x.size(); ++k)
        {
            const int n = (int) std::min ((size_t) pieces[k % 8], x.size() - pos);
            double expected = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double y = plain.processSample (x[pos + (size_t) i]);
                expected += y * y;
                squares[pos + (size_t) i] = y * y;
            }

            // The block form rounds differently, and the high pass's double pole near z = 1 lets
            // roundings drift apart (most at high rates): still some 1e-8 LU, far below any reading.
            const double sum = summed.filterSumOfSquares (x.data() + pos, n);
            ASSERT_NEAR (sum, expected, 1.0e-8 * std::max (1.0, expected)) << pos;

            std::vector<double> got ((size_t) n, 0.25);
            squared.filterSquaresInto (x.data() + pos, got.data(), n, k % 2 == 0);
            for (int i = 0; i < n; ++i)
            {
                const double want = squares[pos + (size_t) i] + (k % 2 == 0 ? 0.0 : 0.25);
                ASSERT_EQ (got[(size_t) i], want) << pos + (size_t) i;
            }

            pos += (size_t) n;
        }
    }
}
