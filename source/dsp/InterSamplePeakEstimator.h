#pragma once

#include <array>
#include <vector>

/** The peaks of a base-rate signal between its samples, by 4x interpolation in the manner of
    ITU-R BS.1770-4 Annex 2: a 48-tap interpolating low-pass (12 taps for each of the four
    phases, a Hann-windowed sinc with each phase summing to 1), evaluated at the three points
    between each pair of samples, plus the samples themselves.

    The estimate between two samples needs six samples after them, so the last six gaps of a
    block are measured with the next block; the last 11 samples of every channel are kept for
    that. A block's work is limited to where it can matter: no interpolated value can exceed the
    largest magnitude of its 12 inputs times the sum of its phase's absolute taps, so runs of
    gaps whose inputs stay under floor / that bound are skipped; the rest run as short FIR
    filters over the block, vectorised, with the phases' symmetries halving the multiplies.

    The samples themselves are measured in double precision; the points between them are
    interpolated in single precision (twice the lanes per vector), which moves a reading by some
    1e-7 of its value, a millionth of a dB.

    All storage is sized in prepare(); process() never allocates. */
class InterSamplePeakEstimator
{
public:
    static constexpr int factor = 4;
    static constexpr int tapsPerPhase = 12;
    static constexpr int pastLength = tapsPerPhase - 1;

    InterSamplePeakEstimator();

    void prepare (int maximumBlockLength, int numChannels);
    void reset() noexcept;

    /** The largest magnitude among the samples of the block and the interpolated points that
        became computable with it, over numChannels channels; values at or under `floor` may be
        left out (the result is then at most floor). */
    double process (const double* const* channels, int numChannels, int n, double floor) noexcept;

    /** The same for a whole signal at once, from silence before it and with silence after it
        (the last gaps are read against zeros): for tests and tools. */
    static double peakOf (const double* x, int n);

    /** Largest sum of absolute taps over the phases: the bound used for skipping. */
    double getBoundFactor() const noexcept { return boundFactor; }

private:
    std::array<std::array<double, tapsPerPhase>, factor> phases {};
    double boundFactor = 1.0;

    int maxBlock = 0;
    int numChannels = 0;
    std::array<float, tapsPerPhase / 2> midTaps {}, evenTaps {}, oddTaps {};
    std::vector<float> past;   // per channel, the last pastLength samples
    std::vector<float> line;   // a channel's past followed by its block
};
