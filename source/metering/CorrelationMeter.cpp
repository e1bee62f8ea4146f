#include "CorrelationMeter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void CorrelationMeter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);

    windowLength = std::max (1, (int) std::lround (sampleRate));
    numRuns = (windowLength + runLength - 1) / runLength + 2;
    ringX.assign ((size_t) numRuns * runLength, 0.0);
    ringY.assign ((size_t) numRuns * runLength, 0.0);
    runSums.assign ((size_t) numRuns, Sums {});

    reset();
}

void CorrelationMeter::reset() noexcept
{
    std::fill (ringX.begin(), ringX.end(), 0.0);
    std::fill (ringY.begin(), ringY.end(), 0.0);
    std::fill (runSums.begin(), runSums.end(), Sums {});
    openSums = {};
    count = 0;
}

float CorrelationMeter::process (const double* x, const double* y, int numSamples) noexcept
{
    const auto ringLength = (std::int64_t) numRuns * runLength;
    int i = 0;

    while (i < numSamples)
    {
        // Up to the end of the open run; the sums stay in registers meanwhile.
        const int inRun = (int) (count % runLength);
        const int length = std::min (numSamples - i, runLength - inRun);
        const auto slot = (size_t) (count % ringLength);

        double sx = openSums[sumX], sy = openSums[sumY];
        double sxx = openSums[sumXX], syy = openSums[sumYY], sxy = openSums[sumXY];

        for (int j = 0; j < length; ++j)
        {
            const double xi = x[i + j], yi = y[i + j];
            ringX[slot + (size_t) j] = xi;
            ringY[slot + (size_t) j] = yi;
            sx += xi;
            sy += yi;
            sxx += xi * xi;
            syy += yi * yi;
            sxy += xi * yi;
        }

        openSums = { sx, sy, sxx, syy, sxy };
        count += length;
        i += length;

        if (count % runLength == 0)
        {
            runSums[(size_t) ((count / runLength - 1) % numRuns)] = openSums;
            openSums = {};
        }
    }

    return correlationOf (windowSums(), (int) std::min<std::int64_t> (count, windowLength));
}

void CorrelationMeter::addRingSamples (Sums& s, std::int64_t from, std::int64_t to) const noexcept
{
    const auto ringLength = (std::int64_t) numRuns * runLength;

    for (auto k = from; k < to; ++k)
    {
        const auto slot = (size_t) (k % ringLength);
        const double xi = ringX[slot], yi = ringY[slot];
        s[sumX] += xi;
        s[sumY] += yi;
        s[sumXX] += xi * xi;
        s[sumYY] += yi * yi;
        s[sumXY] += xi * yi;
    }
}

CorrelationMeter::Sums CorrelationMeter::windowSums() const noexcept
{
    Sums s {};
    const std::int64_t start = count - std::min<std::int64_t> (count, windowLength);
    const std::int64_t openRun = count / runLength;
    const std::int64_t firstRun = start / runLength;

    if (firstRun == openRun)
    {
        addRingSamples (s, start, count);
        return s;
    }

    // The oldest run's samples still inside, whole runs after it, then the open run.
    std::int64_t run = firstRun;
    if (start % runLength != 0)
    {
        addRingSamples (s, start, (firstRun + 1) * runLength);
        ++run;
    }

    // Two partial sums halve the chain of dependent additions.
    Sums other {};
    for (; run + 1 < openRun; run += 2)
    {
        const auto& a = runSums[(size_t) (run % numRuns)];
        const auto& b = runSums[(size_t) ((run + 1) % numRuns)];
        for (int k = 0; k < numSums; ++k)
        {
            s[(size_t) k] += a[(size_t) k];
            other[(size_t) k] += b[(size_t) k];
        }
    }

    if (run < openRun)
    {
        const auto& a = runSums[(size_t) (run % numRuns)];
        for (int k = 0; k < numSums; ++k)
            s[(size_t) k] += a[(size_t) k];
    }

    for (int k = 0; k < numSums; ++k)
        s[(size_t) k] += other[(size_t) k] + openSums[(size_t) k];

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
