#include "InterSamplePeakEstimator.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int before = InterSamplePeakEstimator::tapsPerPhase / 2 - 1; // 5 samples at and before the gap's start
constexpr int groupLength = 8;                                         // gaps tested together against the bound
} // namespace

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
}

void InterSamplePeakEstimator::prepare (int maximumBlockLength, int channels)
{
    assert (maximumBlockLength > 0 && channels > 0);
    maxBlock = maximumBlockLength;
    numChannels = channels;
    past.assign ((size_t) numChannels * pastLength, 0.0);
    line.assign ((size_t) (pastLength + maxBlock), 0.0);
}

void InterSamplePeakEstimator::reset() noexcept
{
    std::fill (past.begin(), past.end(), 0.0);
}

double InterSamplePeakEstimator::channelPeak (const double* x, int numGaps, double floor) const noexcept
{
    // Gap g lies between x[before + g] and x[before + g + 1] and reads x[g] .. x[g + 11].
    double peak = 0.0;

    for (int start = 0; start < numGaps; start += groupLength)
    {
        const int end = std::min (numGaps, start + groupLength);

        double inputs = 0.0;
        for (int i = start; i < end + pastLength; ++i)
            inputs = std::max (inputs, std::abs (x[i]));

        if (inputs * boundFactor <= std::max (floor, peak))
            continue;

        for (int g = start; g < end; ++g)
        {
            for (int q = 1; q < factor; ++q)
            {
                const auto& taps = phases[(size_t) q];
                double v = 0.0;
                for (int k = 0; k < tapsPerPhase; ++k)
                    v += taps[(size_t) k] * x[g + k];
                peak = std::max (peak, std::abs (v));
            }
        }
    }

    return peak;
}

double InterSamplePeakEstimator::process (const double* const* channels, int channelCount, int n, double floor) noexcept
{
    assert (channelCount <= numChannels && n <= maxBlock);
    double peak = 0.0;

    for (int ch = 0; ch < channelCount; ++ch)
    {
        double* channelPast = past.data() + (size_t) ch * pastLength;
        const double* x = channels[ch];

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (x[i]));

        std::copy (channelPast, channelPast + pastLength, line.begin());
        std::copy (x, x + n, line.begin() + pastLength);

        // The gaps whose 12 inputs are all here: the first starts at the oldest kept sample.
        peak = std::max (peak, channelPeak (line.data(), n, std::max (floor, peak)));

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
    const double* channels[]{padded.data()};
    return estimator.process (channels, 1, (int) padded.size(), 0.0);
}
