/*
 * Checks CorrelationMeter against exact cases and against a direct Pearson computation of the same
 * samples. Signals are seeded Gaussian noise, and feed pushes them through process block by block,
 * keeping the last reading. Each meter is prepared before feeding and reset between unrelated
 * signals. directCorrelation follows the meter's convention that a silent side, or fewer than two
 * samples, reads +1, so the two can be compared after every block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "metering/CorrelationMeter.h"

namespace
{
constexpr double fs = 48000.0;

// Seeded, so each run yields the same samples; rms is the standard deviation of the zero-mean
// distribution.
std::vector<double> noiseSignal (size_t n, unsigned seed, double rms = 0.5)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> dist (0.0, rms);
    std::vector<double> v (n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// The final block takes whatever remains, e.g. 1000 samples with blockSize 480 go as 480, 480, 40.
// Empty input returns the starting 1.
float feed (CorrelationMeter& m, const std::vector<double>& x, const std::vector<double>& y, int blockSize = 480)
{
    float r = 1.0f;
    for (size_t pos = 0; pos < x.size(); pos += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, x.size() - pos);
        r = m.process (x.data() + pos, y.data() + pos, n);
    }
    return r;
}

/** Pearson correlation of the last `window` pairs, computed directly. */
double directCorrelation (const std::vector<double>& x, const std::vector<double>& y, size_t end, size_t window)
{
    // Clamped at zero, so early positions compare against a shorter window covering only the
    // samples seen so far.
    const size_t start = end > window ? end - window : 0;
    const double n = (double) (end - start);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = start; i < end; ++i)
    {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    // These are variances scaled by n, taken from the sums; below 1e-12 on either side the pair
    // reads +1.
    const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    if (n < 2 || vx < 1e-12 || vy < 1e-12)
        return 1.0;
    // The clamp stops rounding from pushing an exact match just past ±1.
    return std::clamp ((sxy - sx * sy / n) / std::sqrt (vx * vy), -1.0, 1.0);
}
}

TEST (Correlation, IdenticalInvertedAndSilentChannels)
{
    const auto x = noiseSignal ((size_t) fs * 2, 1);
    std::vector<double> inverted (x.size()), silence (x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        inverted[i] = -x[i];

    CorrelationMeter m;
    m.prepare (fs);
    EXPECT_FLOAT_EQ (feed (m, x, x), 1.0f);
    m.reset();
    EXPECT_FLOAT_EQ (feed (m, x, inverted), -1.0f);
    m.reset();
    EXPECT_FLOAT_EQ (feed (m, silence, silence), 1.0f);
    m.reset();
    EXPECT_FLOAT_EQ (feed (m, x, silence), 1.0f);   // one silent side: nothing to correlate
    m.reset();
    EXPECT_FLOAT_EQ (m.process (x.data(), inverted.data(), 1), 1.0f);   // fewer than two samples
}

TEST (Correlation, LoudNoiseThenSilenceReadsExactlyOne)
{
    // Running sums that subtract the leaving sample keep a residue of the noise's energy far above
    // the 1e-12 floor, and silence would then read an arbitrary value.
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        const auto nx = noiseSignal ((size_t) (fs * 1.7), seed, 1.0);
        const auto ny = noiseSignal ((size_t) (fs * 1.7), seed + 100, 1.0);
        std::vector<double> x (nx), y (ny);
        x.resize (x.size() + (size_t) fs + 480, 0.0);   // one window of silence and a block more
        y.resize (x.size(), 0.0);

        CorrelationMeter m;
        m.prepare (fs);
        EXPECT_EQ (feed (m, x, y), 1.0f) << seed;
    }
}

TEST (Correlation, SlidingWindowMatchesADirectComputation)
{
    // Partly correlated noise with changing balance, fed in uneven blocks across several windows.
    const size_t n = (size_t) (fs * 3.3);
    const auto a = noiseSignal (n, 11), b = noiseSignal (n, 12);
    std::vector<double> x (n), y (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double mix = 0.5 + 0.5 * std::sin ((double) i / fs);
        x[i] = a[i];
        // The 0.01 offset gives y a nonzero mean, so a meter that ignored the mean would fail the
        // comparison.
        y[i] = mix * a[i] + (1.0 - mix) * b[i] + 0.01;
    }

    CorrelationMeter m;
    m.prepare (fs);
    size_t pos = 0;
    // Cycling these sizes puts block edges at many positions relative to the window.
    const int sizes[] = { 1, 17, 480, 4096, 333, 12000 };
    for (int k = 0; pos < n; ++k)
    {
        const int len = (int) std::min ((size_t) sizes[k % 6], n - pos);
        const float r = m.process (x.data() + pos, y.data() + pos, len);
        pos += (size_t) len;
        ASSERT_NEAR (r, directCorrelation (x, y, pos, (size_t) m.getWindowLength()), 1.0e-6) << pos;
    }
}
