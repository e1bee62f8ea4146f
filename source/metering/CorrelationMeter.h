#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** Stereo correlation over a sliding one-second window.

    The window sums are kept exact rather than by adding the new sample and subtracting the one
    that leaves: subtraction leaves rounding residue of everything that passed through, so loud
    noise followed by digital silence would read a random value instead of 1.0 for ever. Instead
    the samples are summed in runs of 128 (additions only, from zero) and each reading adds up,
    fresh, the runs wholly inside the window, the open run, and the samples of the oldest run
    that are still inside. Every sample costs a few additions; every reading is a fresh sum of
    exactly the samples in the window. */
class CorrelationMeter
{
public:
    /** Sizes the rings for a window of round(sampleRate) samples and clears them. */
    void prepare (double sampleRate);

    /** Empties the window; the reading returns to 1.0. */
    void reset() noexcept;

    /** Feeds numSamples pairs (y may be the same channel as x) and returns the correlation of the
        window at the end of the block: 1.0 with fewer than two samples or when either channel
        carries (practically) nothing, else the Pearson coefficient clamped to [-1, 1]. */
    float process (const double* x, const double* y, int numSamples) noexcept;

    int getWindowLength() const noexcept { return windowLength; }

private:
    enum Sum
    {
        sumX,
        sumY,
        sumXX,
        sumYY,
        sumXY,
        numSums
    };
    using Sums = std::array<double, numSums>;
    static constexpr int runLength = 128;

    Sums windowSums() const noexcept;
    void addRingSamples (Sums& s, std::int64_t from, std::int64_t to) const noexcept;
    void addRunSums (Sums& s, std::int64_t fromRun, std::int64_t toRun) const noexcept;
    float correlationOf (const Sums& s, int n) const noexcept;

    int windowLength = 1;
    int numRuns = 1;   // runs the rings hold: the window's and one more
    std::vector<double> ringX, ringY;   // numRuns * runLength samples, by absolute index
    std::array<std::vector<double>, numSums> runSums;   // each finished run's sums, by run number
    Sums openSums {};   // the run being filled
    std::int64_t count = 0;   // samples taken since the reset
};
