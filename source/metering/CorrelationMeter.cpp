#include "CorrelationMeter.h"

#include "dsp/SimdVector.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
constexpr int lanes = 8;

/** Adds the five sums of n pairs to s, in eight interleaved partial sums. */
void addPairSums (const double* x, const double* y, int n, std::array<double, 5>& s) noexcept
{
    int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
    using namespace SimdVector;
    Vec8 px {}, py {}, pxx {}, pyy {}, pxy {};

    for (; i + lanes <= n; i += lanes)
    {
        const Vec8 a = load<Vec8> (x + i), b = load<Vec8> (y + i);
        px += a;
        py += b;
        pxx += a * a;
        pyy += b * b;
        pxy += a * b;
    }

    for (int j = 0; j < lanes; ++j)
    {
        s[0] += px[j];
        s[1] += py[j];
        s[2] += pxx[j];
        s[3] += pyy[j];
        s[4] += pxy[j];
    }
#endif

    for (; i < n; ++i)
    {
        const double a = x[i], b = y[i];
        s[0] += a;
        s[1] += b;
        s[2] += a * a;
        s[3] += b * b;
        s[4] += a * b;
    }
}

/** The sum of v[from .. to), in eight interleaved partial sums. */
double sumRange (const double* v, int from, int to) noexcept
{
    double p[lanes] {};
    int i = from;

    for (; i + lanes <= to; i += lanes)
        for (int j = 0; j < lanes; ++j)
            p[j] += v[i + j];

    for (; i < to; ++i)
        p[0] += v[i];

    double sum = 0.0;
    for (int j = 0; j < lanes; ++j)
        sum += p[j];
    return sum;
}
}

void CorrelationMeter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);

    windowLength = std::max (1, (int) std::lround (sampleRate));
    numRuns = (windowLength + runLength - 1) / runLength + 2;
    ringX.assign ((size_t) numRuns * runLength, 0.0);
    ringY.assign ((size_t) numRuns * runLength, 0.0);
    for (auto& r : runSums)
        r.assign ((size_t) numRuns, 0.0);

    reset();
}

void CorrelationMeter::reset() noexcept
{
    std::fill (ringX.begin(), ringX.end(), 0.0);
    std::fill (ringY.begin(), ringY.end(), 0.0);
    for (auto& r : runSums)
        std::fill (r.begin(), r.end(), 0.0);
    openSums = {};
    count = 0;
}

float CorrelationMeter::process (const double* x, const double* y, int numSamples) noexcept
{
    const auto ringLength = (std::int64_t) numRuns * runLength;
    int i = 0;

    while (i < numSamples)
    {
        // Up to the end of the open run (which never crosses the end of the ring).
        const int inRun = (int) (count % runLength);
        const int length = std::min (numSamples - i, runLength - inRun);
        const auto slot = (size_t) (count % ringLength);

        std::copy (x + i, x + i + length, ringX.begin() + (std::ptrdiff_t) slot);
        std::copy (y + i, y + i + length, ringY.begin() + (std::ptrdiff_t) slot);
        addPairSums (x + i, y + i, length, openSums);

        count += length;
        i += length;

        if (count % runLength == 0)
        {
            const auto run = (size_t) ((count / runLength - 1) % numRuns);
            for (int k = 0; k < numSums; ++k)
                runSums[(size_t) k][run] = openSums[(size_t) k];
            openSums = {};
        }
    }

    return correlationOf (windowSums(), (int) std::min<std::int64_t> (count, windowLength));
}

void CorrelationMeter::addRingSamples (Sums& s, std::int64_t from, std::int64_t to) const noexcept
{
    const auto ringLength = (std::int64_t) numRuns * runLength;

    while (from < to)
    {
        const auto slot = from % ringLength;
        const auto length = std::min (to - from, ringLength - slot);
        addPairSums (ringX.data() + slot, ringY.data() + slot, (int) length, s);
        from += length;
    }
}

void CorrelationMeter::addRunSums (Sums& s, std::int64_t fromRun, std::int64_t toRun) const noexcept
{
    while (fromRun < toRun)
    {
        const auto slot = (int) (fromRun % numRuns);
        const auto length = (int) std::min<std::int64_t> (toRun - fromRun, numRuns - slot);

        for (int k = 0; k < numSums; ++k)
            s[(size_t) k] += sumRange (runSums[(size_t) k].data(), slot, slot + length);

        fromRun += length;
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

    addRunSums (s, run, openRun);

    for (int k = 0; k < numSums; ++k)
        s[(size_t) k] += openSums[(size_t) k];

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
