#include "InterSamplePeakEstimator.h"
#include "InstructionSets.h"
#include "SimdVector.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#pragma GCC diagnostic ignored "-Wpsabi"   // the vector helpers are inlined: no ABI is crossed

namespace
{
constexpr int before = InterSamplePeakEstimator::tapsPerPhase / 2 - 1;   // 5 samples at and before the gap's start
}   // namespace

InterSamplePeakEstimator::InterSamplePeakEstimator()
{
    // Point m + q/4 between samples m and m + 1 reads x[m - 5] .. x[m + 6].
    const double pi = 3.14159265358979323846;
    const double halfWidth = 0.5 * tapsPerPhase + 0.5;
    boundFactor = 1.0;

    for (int q = 1; q < factor; ++q)
    {
        auto& taps = phases[(size_t) q];
        double sum = 0.0;

        for (int k = 0; k < tapsPerPhase; ++k)
        {
            const double t = (double) (k - before) - (double) q / factor;
            const double sinc = std::sin (pi * t) / (pi * t);
            const double window = 0.5 * (1.0 + std::cos (pi * t / halfWidth));
            taps[(size_t) k] = sinc * window;
            sum += taps[(size_t) k];
        }

        double absolute = 0.0;
        for (auto& tap : taps)
        {
            tap /= sum;
            absolute += std::abs (tap);
        }
        boundFactor = std::max (boundFactor, absolute);
    }

    for (int k = 0; k < tapsPerPhase / 2; ++k)
    {
        midTaps[(size_t) k] = phases[2][(size_t) k];
        evenTaps[(size_t) k] = phases[1][(size_t) k] + phases[1][(size_t) (tapsPerPhase - 1 - k)];
        oddTaps[(size_t) k] = phases[1][(size_t) k] - phases[1][(size_t) (tapsPerPhase - 1 - k)];
    }
}

void InterSamplePeakEstimator::prepare (int maximumBlockLength, int channels)
{
    assert (maximumBlockLength > 0 && channels > 0);
    maxBlock = maximumBlockLength;
    numChannels = channels;
    past.assign ((size_t) numChannels * pastLength, 0.0);
}

void InterSamplePeakEstimator::reset() noexcept
{
    std::fill (past.begin(), past.end(), 0.0);
}

namespace
{
/** max |x[i]| over n values, as eight running maxima so that the loop vectorises (a single
    running maximum would be a serial chain of compares). */
inline __attribute__ ((always_inline)) double largestMagnitude (const double* x, int n) noexcept
{
    constexpr int lanes = 8;
    double lane[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int l = 0; l < lanes; ++l)
            lane[l] = std::max (lane[l], std::abs (x[i + l]));
    for (; i < n; ++i)
        lane[0] = std::max (lane[0], std::abs (x[i]));

    double largest = 0.0;
    for (const double v : lane)
        largest = std::max (largest, v);
    return largest;
}

/** The largest magnitude over `numGaps` gaps of the line x (gap g reads x[g] .. x[g + 11]): the
    samples, the midpoint and the two quarter points. Chunks whose inputs cannot reach `floor`
    are skipped. The midpoint's taps are symmetric and the quarter points' taps mirror each
    other, so with s = x[g + k] + x[g + 11 - k] and d = x[g + k] - x[g + 11 - k] the midpoint is
    sum mid[k] s, and the quarter points are (a + b) / 2 and (a - b) / 2 with a = sum even[k] s,
    b = sum odd[k] d: 18 multiplies a gap instead of 36. The loops are vectorised by the compiler
    for each instruction set. */
OLVEX_VECTOR_CLONES
double interpolatedPeak (const double* x, int numGaps, const double* mid, const double* even, const double* odd,
                         double boundFactor, double floor) noexcept
{
    constexpr int chunk = 64;
    constexpr int length = InterSamplePeakEstimator::tapsPerPhase;
    constexpr int half = length / 2;
    double peak = 0.0;

    for (int start = 0; start < numGaps; start += chunk)
    {
        const int count = std::min (chunk, numGaps - start);
        const double* in = x + start;

        const double inputs = largestMagnitude (in, count + length - 1);
        peak = std::max (peak, inputs);

        if (inputs * boundFactor <= std::max (floor, peak))
            continue;

#if OLVEX_VECTOR_EXTENSIONS
        // Eight gaps at a time with their sums in registers.
        using namespace SimdVector;
        Vec8 largestLanes {};
        int i = 0;
        for (; i + 8 <= count; i += 8)
        {
            Vec8 m {}, a {}, b {};
            for (int k = 0; k < half; ++k)
            {
                const Vec8 early = load<Vec8> (in + i + k);
                const Vec8 late = load<Vec8> (in + i + length - 1 - k);
                const Vec8 sum = early + late;
                m += mid[k] * sum;
                a += even[k] * sum;
                b += odd[k] * (early - late);
            }
            largestLanes = SimdVector::max (largestLanes, SimdVector::max (SimdVector::abs (m), 0.5 * (SimdVector::abs (a) + SimdVector::abs (b))));
        }
        double largest = largestLane (largestLanes);
#else
        double largest = 0.0;
        int i = 0;
#endif

        for (; i < count; ++i)
        {
            double m = 0.0, a = 0.0, b = 0.0;
            for (int k = 0; k < half; ++k)
            {
                const double sum = in[i + k] + in[i + length - 1 - k];
                m += mid[k] * sum;
                a += even[k] * sum;
                b += odd[k] * (in[i + k] - in[i + length - 1 - k]);
            }
            largest = std::max (largest, std::max (std::abs (m), 0.5 * (std::abs (a) + std::abs (b))));
        }
        peak = std::max (peak, largest);
    }

    return peak;
}
}   // namespace

double InterSamplePeakEstimator::channelPeak (const double* x, int numGaps, double floor) const noexcept
{
    return interpolatedPeak (x, numGaps, midTaps.data(), evenTaps.data(), oddTaps.data(), boundFactor, floor);
}

double InterSamplePeakEstimator::process (const double* const* channels, int channelCount, int n, double floor) noexcept
{
    assert (channelCount <= numChannels && n <= maxBlock);
    double peak = 0.0;

    for (int ch = 0; ch < channelCount; ++ch)
    {
        double* channelPast = past.data() + (size_t) ch * pastLength;
        const double* x = channels[ch];

        // The first gaps read the kept samples: a short line of the past and the block's start.
        const int headGaps = std::min (n, pastLength);
        std::copy (channelPast, channelPast + pastLength, head.begin());
        std::copy (x, x + headGaps, head.begin() + pastLength);
        peak = std::max (peak, channelPeak (head.data(), headGaps, std::max (floor, peak)));

        // The others read the block alone.
        if (n > pastLength)
            peak = std::max (peak, channelPeak (x, n - pastLength, std::max (floor, peak)));

        if (n >= pastLength)
        {
            std::copy (x + n - pastLength, x + n, channelPast);
        }
        else
        {
            std::copy (channelPast + n, channelPast + pastLength, channelPast);
            std::copy (x, x + n, channelPast + pastLength - n);
        }
    }

    return peak;
}

double InterSamplePeakEstimator::peakOf (const double* x, int n)
{
    InterSamplePeakEstimator estimator;
    std::vector<double> padded ((size_t) n + pastLength, 0.0);
    std::copy (x, x + n, padded.begin());
    estimator.prepare ((int) padded.size(), 1);
    const double* channels[] { padded.data() };
    return estimator.process (channels, 1, (int) padded.size(), 0.0);
}
