#pragma once

#include <array>
#include <vector>

/** Stereo correlation over a sliding one-second window.

    The window sums are kept exact rather than by adding the new sample and subtracting the one
    that leaves: subtraction leaves rounding residue of everything that passed through, so loud
    noise followed by digital silence would read a random value instead of 1.0 for ever. Instead
    the window is split in two runs: the newer run keeps plain running sums (additions only, from
    zero); the older run holds suffix sums computed once when it was taken over. When the older
    run is used up the newer one becomes the older one, its suffix sums are computed in one pass
    and the newer sums start again from zero. Every sample still costs O(1) amortised (one pass
    of the window per window length), and every reading is a fresh sum of exactly the samples in
    the window. */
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
    enum Sum { sumX, sumY, sumXX, sumYY, sumXY, numSums };
    using Sums = std::array<double, numSums>;

    void promoteNewerRun() noexcept;
    Sums windowSums() const noexcept;
    float correlationOf (const Sums& s, int n) const noexcept;

    int windowLength = 1;
    std::vector<double> ringX, ringY;
    std::array<std::vector<double>, numSums> suffix;   // suffix sums of the older run, by ring slot
    Sums newerSums {};
    int writeIndex = 0;
    int olderCount = 0, newerCount = 0;
};
