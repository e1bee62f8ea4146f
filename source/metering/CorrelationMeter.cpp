#include "CorrelationMeter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void CorrelationMeter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);

    windowLength = std::max (1, (int) std::lround (sampleRate));
    ringX.assign ((size_t) windowLength, 0.0);
    ringY.assign ((size_t) windowLength, 0.0);
    for (auto& s : suffix)
        s.assign ((size_t) windowLength, 0.0);

    reset();
}

void CorrelationMeter::reset() noexcept
{
    std::fill (ringX.begin(), ringX.end(), 0.0);
    std::fill (ringY.begin(), ringY.end(), 0.0);
    newerSums.fill (0.0);
    writeIndex = 0;
    olderCount = newerCount = 0;
}

void CorrelationMeter::promoteNewerRun() noexcept
{
    // The newer run ends just before writeIndex; walk it backwards so suffix[slot] holds the sum
    // from that slot to the end of the run.
    Sums acc {};
    int slot = writeIndex;

    for (int k = 0; k < newerCount; ++k)
    {
        slot = slot == 0 ? windowLength - 1 : slot - 1;
        const double x = ringX[(size_t) slot], y = ringY[(size_t) slot];
        acc[sumX] += x;
        acc[sumY] += y;
        acc[sumXX] += x * x;
        acc[sumYY] += y * y;
        acc[sumXY] += x * y;

        for (int s = 0; s < numSums; ++s)
            suffix[(size_t) s][(size_t) slot] = acc[(size_t) s];
    }

    olderCount = newerCount;
    newerCount = 0;
    newerSums.fill (0.0);
}

float CorrelationMeter::process (const double* x, const double* y, int numSamples) noexcept
{
    // The running sums and counters live in locals (registers) and go back to the members around
    // the rare promotion and at the end.
    double sx = newerSums[sumX], sy = newerSums[sumY];
    double sxx = newerSums[sumXX], syy = newerSums[sumYY], sxy = newerSums[sumXY];
    int older = olderCount, newer = newerCount, w = writeIndex;
    double* rx = ringX.data();
    double* ry = ringY.data();

    for (int i = 0; i < numSamples; ++i)
    {
        if (older + newer == windowLength)
        {
            // The oldest sample (at the write index) leaves the window; it always belongs to the older run.
            if (older == 0)
            {
                newerCount = newer;
                writeIndex = w;
                promoteNewerRun();
                older = olderCount;
                newer = 0;
                sx = sy = sxx = syy = sxy = 0.0;
            }
            --older;
        }

        const double xi = x[i], yi = y[i];
        rx[w] = xi;
        ry[w] = yi;
        sx += xi;
        sy += yi;
        sxx += xi * xi;
        syy += yi * yi;
        sxy += xi * yi;
        ++newer;

        if (++w == windowLength)
            w = 0;
    }

    newerSums = { sx, sy, sxx, syy, sxy };
    olderCount = older;
    newerCount = newer;
    writeIndex = w;

    return correlationOf (windowSums(), olderCount + newerCount);
}

CorrelationMeter::Sums CorrelationMeter::windowSums() const noexcept
{
    Sums s = newerSums;

    if (olderCount > 0)
    {
        // The oldest sample still in the window starts the remaining part of the older run.
        int oldest = writeIndex - (olderCount + newerCount);
        if (oldest < 0)
            oldest += windowLength;

        for (int k = 0; k < numSums; ++k)
            s[(size_t) k] += suffix[(size_t) k][(size_t) oldest];
    }

    return s;
}

float CorrelationMeter::correlationOf (const Sums& s, int n) const noexcept
{
    if (n < 2)
        return 1.0f;

    const double varX = s[sumXX] - s[sumX] * s[sumX] / n;
    const double varY = s[sumYY] - s[sumY] * s[sumY] / n;

    if (varX < 1.0e-12 || varY < 1.0e-12)
        return 1.0f;

    const double r = (s[sumXY] - s[sumX] * s[sumY] / n) / std::sqrt (varX * varY);
    return (float) std::clamp (r, -1.0, 1.0);
}
