#include "InterSamplePeakEstimator.h"
#include "InstructionSets.h"
#include "SimdVector.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an ABI.
#pragma GCC diagnostic ignored "-Wpsabi"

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
        midTaps[(size_t) k] = (float) phases[2][(size_t) k];
        evenTaps[(size_t) k] = (float) (phases[1][(size_t) k] + phases[1][(size_t) (tapsPerPhase - 1 - k)]);
        oddTaps[(size_t) k] = (float) (phases[1][(size_t) k] - phases[1][(size_t) (tapsPerPhase - 1 - k)]);
    }
}

void InterSamplePeakEstimator::prepare (int maximumBlockLength, int channels)
{
    assert (maximumBlockLength > 0 && channels > 0);
    maxBlock = maximumBlockLength;
    numChannels = channels;
    past.assign ((size_t) numChannels * pastLength, 0.0f);
    line.assign ((size_t) (maxBlock + pastLength), 0.0f);
}

void InterSamplePeakEstimator::reset() noexcept
{
    std::fill (past.begin(), past.end(), 0.0f);
}

namespace
{
using SimdVector::lanesOf;
using SimdVector::load;
using SimdVector::Vec16f;
using SimdVector::Vec8;

constexpr int chunk = 64;   // gaps interpolated with their sums in registers
constexpr int skipChunk = 256;   // gaps per skip decision
constexpr int length = InterSamplePeakEstimator::tapsPerPhase;
constexpr int half = length / 2;

/** Raises the running maxima `lanes` by |x[i]| over n values. */
template <typename Vec, typename T>
OLVEX_ALWAYS_INLINE void raiseByMagnitudes (Vec& lanes, const T* x, int n) noexcept
{
    constexpr int width = lanesOf<Vec>;
    int i = 0;
    for (; i + width <= n; i += width)
        lanes = SimdVector::max (lanes, SimdVector::abs (load<Vec> (x + i)));
    for (; i < n; ++i)
        lanes[0] = std::max (lanes[0], std::abs (x[i]));
}

/** Raises the running maxima `lanes` by the interpolated magnitudes over `count` gaps of `in`
    (gap g reads in[g] .. in[g + 11]): the midpoint and the two quarter points. The midpoint's
    taps are symmetric and the quarter points' taps mirror each other, so with
    s = x[g + k] + x[g + 11 - k] and d = x[g + k] - x[g + 11 - k] the midpoint is sum mid[k] s,
    and the quarter points are (a + b) / 2 and (a - b) / 2 with a = sum even[k] s,
    b = sum odd[k] d: 18 multiplies a gap instead of 36. A whole chunk keeps its sums in
    registers; a shorter one runs gap by gap. */
template <bool wholeChunk>
OLVEX_ALWAYS_INLINE void raiseByChunk (Vec16f& lanes, const float* in, int count, const float* mid, const float* even,
                                       const float* odd) noexcept
{
    constexpr int width = lanesOf<Vec16f>;

    if constexpr (wholeChunk)
    {
        constexpr int vectors = chunk / width;
        Vec16f m[vectors] {}, a[vectors] {}, b[vectors] {};
        for (int k = 0; k < half; ++k)
        {
            for (int v = 0; v < vectors; ++v)
            {
                const Vec16f early = load<Vec16f> (in + k + width * v);
                const Vec16f late = load<Vec16f> (in + length - 1 - k + width * v);
                const Vec16f sum = early + late;
                m[v] += mid[k] * sum;
                a[v] += even[k] * sum;
                b[v] += odd[k] * (early - late);
            }
        }
        for (int v = 0; v < vectors; ++v)
            lanes = SimdVector::max (lanes, SimdVector::max (SimdVector::abs (m[v]),
                                                             0.5f * (SimdVector::abs (a[v]) + SimdVector::abs (b[v]))));
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            float m = 0.0f, a = 0.0f, b = 0.0f;
            for (int k = 0; k < half; ++k)
            {
                const float sum = in[i + k] + in[i + length - 1 - k];
                m += mid[k] * sum;
                a += even[k] * sum;
                b += odd[k] * (in[i + k] - in[i + length - 1 - k]);
            }
            lanes[0] = std::max (lanes[0], std::max (std::abs (m), 0.5f * (std::abs (a) + std::abs (b))));
        }
    }
}

/** The largest interpolated magnitude over numGaps gaps of the line x. Runs of gaps whose
    inputs cannot reach `floor` are skipped. */
OLVEX_VECTOR_CLONES
float interpolatedPeak (const float* x, int numGaps, const float* mid, const float* even, const float* odd,
                        float boundFactor, float floor) noexcept
{
    Vec16f peak {};

    for (int start = 0; start < numGaps; start += skipChunk)
    {
        const int count = std::min (skipChunk, numGaps - start);
        const float* in = x + start;

        Vec16f inputs {};
        raiseByMagnitudes (inputs, in, count + length - 1);
        if (SimdVector::largestLane (inputs) * boundFactor <= floor)
            continue;

        int i = 0;
        for (; i + chunk <= count; i += chunk)
            raiseByChunk<true> (peak, in + i, chunk, mid, even, odd);
        if (i < count)
            raiseByChunk<false> (peak, in + i, count - i, mid, even, odd);
    }

    return SimdVector::largestLane (peak);
}

/** The largest |x[i]| over n samples (double precision), vectorised like the above. */
OLVEX_VECTOR_CLONES
double samplePeak (const double* x, int n) noexcept
{
    Vec8 lanes {};
    raiseByMagnitudes (lanes, x, n);
    return SimdVector::largestLane (lanes);
}

/** y[i] = x[i] in single precision. */
OLVEX_VECTOR_CLONES
void toSingle (const double* x, float* y, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        y[i] = (float) x[i];
}
}   // namespace

double InterSamplePeakEstimator::process (const double* const* channels, int channelCount, int n, double floor) noexcept
{
    assert (channelCount <= numChannels && n <= maxBlock);

    // Rounding to single precision moves a value by at most 6e-8 of itself and the sums of 12
    // products a little more: the skipping bound allows for both.
    const float bound = (float) (boundFactor * (1.0 + 1.0e-5));
    double peak = 0.0;

    for (int ch = 0; ch < channelCount; ++ch)
    {
        const double* x = channels[ch];
        float* channelPast = past.data() + (size_t) ch * pastLength;
        peak = std::max (peak, samplePeak (x, n));

        // The gaps read a line of the kept samples followed by the block.
        std::copy (channelPast, channelPast + pastLength, line.begin());
        toSingle (x, line.data() + pastLength, n);
        const float between = interpolatedPeak (line.data(), n, midTaps.data(), evenTaps.data(), oddTaps.data(), bound,
                                                (float) std::max (floor, peak));
        peak = std::max (peak, (double) between);

        std::copy (line.begin() + n, line.begin() + n + pastLength, channelPast);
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
