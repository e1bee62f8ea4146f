#pragma once

#include <array>
#include <vector>

#include "dsp/Oversampler.h"

/** Brings the clipped 8x block down to the base rate and keeps what comes out under the ceiling.

    The ceiling clipper holds every 8x sample at or under C, but the three downsampling filters
    after it ring: their sum can pass C at a base-rate sample and, more often, between samples.
    This stage works in two steps on each channel, with no added latency:

    1. In-block correction. After a channel's block has gone down, the inter-sample peaks near
       loud output samples are estimated at the 8x positions around them: the three stages act as
       one 385-tap filter on the 8x signal, which is evaluated there directly (causally: only 8x
       samples of this block and the one before are read). Where an estimate exceeds C, a smooth
       gain dip shaped like that filter's main lobe (its first ~25 taps, the 8x samples that feed
       the peak most) goes into the clipped 8x block, deep enough to bring the estimate to C, and
       the block is brought down again from its saved filter state. At most three such passes.
    2. A final base-rate clip: any sample still above C is set to C. It is the guarantee; on
       programme the correction has usually left it nothing to do.

    Where no estimate and no sample exceeds C the block is brought down exactly once and left
    untouched, so such material comes out bit for bit as it did without this stage.

    Estimates are made only in the neighbourhood of output samples within candidateRangeDb of
    the ceiling, so quiet material costs a comparison per sample. All storage is sized in
    prepare(); nothing here allocates, locks or throws. */
class OutputCeilingGuard
{
public:
    static constexpr int combinedLength = 385;   // the three stages as one filter at 8x
    static constexpr int maximumPasses = 3;   // extra downsampling passes per channel and block
    static constexpr double candidateRangeDb = 3.5;   // estimates only near samples this close to C

    void prepare (int maximumBlockLength, int numChannels);
    void reset() noexcept;

    /** Brings channel `channel` of the oversampler's 8x buffer down into n output samples, with
        the correction and the final clip under ceilingDb. */
    void downsampleChannel (Oversampler& oversampler, int channel, double* output, int n, double ceilingDb) noexcept;

    /** Extra downsampling passes and finally clipped samples since the last call (all channels). */
    struct Counts
    {
        int extraPasses = 0;
        int clippedSamples = 0;
    };
    Counts takeCounts() noexcept;

    /** The three stages' combined impulse response at 8x, first tap first. */
    const std::vector<double>& getCombinedKernel() const noexcept { return combined; }

    /** The 8x-rate estimate of the output at 8x position p of the current channel's block,
        p < 0 reaching into the previous block (as far as -384 + p). For tests. */
    double estimateAt (const double* block8x, const double* history, int p) const noexcept;

private:
    static constexpr int historyLength = combinedLength - 1;

    int findPeaks (const double* block8x, const double* history, const double* output, int n,
                   double previousOutput, double ceiling, int from, int to) noexcept;
    struct Range
    {
        int first, last;   // 8x indices, last < first when empty
    };
    Range applyDips (double* block8x, int n8, double ceiling, int numPeaks) noexcept;

    std::vector<double> combined;   // g[t], t = 0 .. 384
    std::vector<double> combinedReversed;   // g[384 - s], for forward dot products
    std::vector<double> lobe;   // the dip's shape: g's main lobe, peak 1
    int lobeLength = 0;

    int numChannels = 0;
    int maxBlock = 0;
    std::vector<double> history;   // per channel: the last 384 8x samples brought down
    std::vector<double> lastOutput;   // per channel: the last base-rate sample

    struct Peak
    {
        int position;   // 8x index in the block
        double value;   // the signed estimate
    };
    std::vector<Peak> peaks;   // sized for one per output sample
    std::vector<double> dip;   // one channel's 8x gains, 1 where untouched
    Oversampler::DownState savedState;

    Counts counts;

    // The linear levels of the last ceiling seen, made again only when it changes.
    double levelsCeilingDb = 1.0, ceilingLevel = 1.0, candidateLevel = 1.0, refineLevel = 1.0;
};
