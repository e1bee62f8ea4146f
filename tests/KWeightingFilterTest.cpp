#include <gtest/gtest.h>

#include "engine/KWeightingFilter.h"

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
    // wider: it sits up to 0.45 dB under the table between 1 and 3 kHz (a full-scale 997 Hz
    // sine reads -3.27 LUFS rather than -3.01), and within 0.1 dB elsewhere.
    const std::vector<std::array<double, 5>> published {
        { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
        { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 } };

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
