#include "engine/CeilingClipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
double fromDb (double db) { return std::pow (10.0, db / 20.0); }
double toDb (double linear) { return 20.0 * std::log10 (std::abs (linear)); }

/** The clipper written the plain way: the logarithm of every sample that is not silent. */
void clipDirect (std::vector<double>& samples, double ceilingDb)
{
    for (auto& x : samples)
    {
        if (std::abs (x) < 1.0e-20)
            continue;

        const double level = std::max (20.0 * std::log10 (std::abs (x)), -150.0);
        const double gr = CeilingClipper::reductionDb (level, ceilingDb);

        if (gr > 0.0)
            x = gr >= 100.0 ? 0.0 : x * std::pow (10.0, -gr / 20.0);
    }
}

double clipOne (double x, double ceilingDb)
{
    double* channels[] = { &x };
    CeilingClipper::process (channels, 1, 1, ceilingDb);
    return x;
}
}

TEST (CeilingClipper, ReductionCurve)
{
    struct Case
    {
        double levelAboveCeilingDb, reductionDb;
    };

    const Case cases[] = {
        { -20.0, 0.0 },
        { -0.1, 0.0 },   // lower knee edge
        { -0.05, 0.05 * 0.05 / 0.4 },   // on the quadratic
        { 0.0, 0.025 },   // (0.1)^2 / (2 x 0.2)
        { 0.05, 0.15 * 0.15 / 0.4 },
        { 0.1, 0.1 },   // upper knee edge: both forms agree
        { 3.0, 3.0 },
        { 150.0, 150.0 },
    };

    for (double ceiling : { 0.0, -1.0, -0.3, -12.0 })
        for (const auto& c : cases)
            EXPECT_NEAR (CeilingClipper::reductionDb (ceiling + c.levelAboveCeilingDb, ceiling), c.reductionDb, 1.0e-12)
                << "ceiling " << ceiling << ", level C + " << c.levelAboveCeilingDb;
}

TEST (CeilingClipper, KneeEdgesAndHold)
{
    for (double ceiling : { 0.0, -1.0, -0.3, -6.0, -40.0 })
    {
        SCOPED_TRACE (ceiling);

        for (double sign : { 1.0, -1.0 })
        {
            // At and below the lower edge nothing changes, not even the last bit.
            const double lower = sign * fromDb (ceiling - 0.1);
            EXPECT_EQ (clipOne (lower, ceiling), lower);
            EXPECT_EQ (clipOne (0.5 * lower, ceiling), 0.5 * lower);

            // At the ceiling itself the knee takes 0.025 dB.
            const double atCeiling = clipOne (sign * fromDb (ceiling), ceiling);
            EXPECT_NEAR (toDb (atCeiling), ceiling - 0.025, 1.0e-9);
            EXPECT_EQ (std::signbit (atCeiling), sign < 0);

            // From the upper edge up the sample is held at the ceiling.
            for (double above : { 0.1, 0.5, 3.0, 20.0, 60.0 })
            {
                const double held = clipOne (sign * fromDb (ceiling + above), ceiling);
                EXPECT_NEAR (std::abs (held), fromDb (ceiling), 4.0 * std::numeric_limits<double>::epsilon() * fromDb (ceiling)) << above;
                EXPECT_EQ (std::signbit (held), sign < 0);
            }
        }
    }

    // 100 dB or more of reduction mutes the sample.
    EXPECT_EQ (clipOne (fromDb (80.0), -20.0), 0.0);
    EXPECT_EQ (clipOne (-1.0e30, 0.0), 0.0);

    // Silence, exact zero and denormal-sized values are left alone.
    EXPECT_EQ (clipOne (0.0, 0.0), 0.0);
    EXPECT_EQ (clipOne (1.0e-21, -200.0), 1.0e-21);
}

TEST (CeilingClipper, LoudRandomSignalNeverExceedsTheCeilingAndMatchesTheDirectForm)
{
    std::mt19937 rng (42);
    std::normal_distribution<double> loudDb (0.0, 12.0);
    std::uniform_real_distribution<double> coin (0.0, 1.0);

    for (double ceiling : { 0.0, -0.1, -1.0, -3.0, -9.5, -30.0, -149.95, -160.0 })
    {
        SCOPED_TRACE (ceiling);

        // Levels spread widely around the ceiling, plus samples within a hair of the lower knee
        // edge, where the quick linear check and the dB comparison must agree.
        std::vector<double> a (20000), b (20000);

        for (size_t i = 0; i < a.size(); ++i)
        {
            double level = ceiling + loudDb (rng);

            if (i % 5 == 0)
                level = ceiling - 0.1 + (coin (rng) - 0.5) * 1.0e-11;

            const double x = (coin (rng) < 0.5 ? -1.0 : 1.0) * fromDb (level);
            a[i] = x;
            b[i] = x;
        }

        // Two channels, processed together, halves swapped: channels are not linked.
        std::vector<double> left (a.begin(), a.begin() + 10000), right (a.begin() + 10000, a.end());
        double* channels[] = { left.data(), right.data() };
        const double peak = CeilingClipper::process (channels, 2, 10000, ceiling);
        clipDirect (b, ceiling);

        // The dB round trip rounds in proportion to the level's size in dB: a few ulp near 0 dBFS,
        // some tens at -150.
        const double limit = fromDb (ceiling) * (1.0 + (4.0 + std::abs (ceiling)) * std::numeric_limits<double>::epsilon());

        for (size_t i = 0; i < b.size(); ++i)
        {
            const double fast = i < 10000 ? left[i] : right[i - 10000];
            ASSERT_EQ (fast, b[i]) << i << " input " << a[i];
            ASSERT_LE (std::abs (fast), limit) << i;
        }

        // What it returns is the largest magnitude it left, which the true-peak meter reads.
        double largest = 0.0;
        for (double v : b)
            largest = std::max (largest, std::abs (v));
        EXPECT_EQ (peak, largest);
    }
}

TEST (CeilingClipper, QuietBlocksPassUntouchedAndReportTheirPeak)
{
    // Mostly far under the knee, with one sample over the ceiling in the middle of a run and a
    // last partial run, so the skipped runs, a clipped run and the tail are all visited.
    std::vector<double> x (8 * 37 + 5);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.1 * std::sin (0.05 * (double) i);
    x[100] = 2.0;

    auto y = x;
    double* channels[] = { y.data() };
    const double peak = CeilingClipper::process (channels, 1, (int) y.size(), 0.0);

    for (size_t i = 0; i < x.size(); ++i)
    {
        if (i != 100)
        {
            ASSERT_EQ (y[i], x[i]) << i;
        }
    }

    EXPECT_NEAR (y[100], 1.0, 1.0e-12);
    EXPECT_EQ (peak, y[100]);
}
