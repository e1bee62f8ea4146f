#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "OversamplerLoops.h"

/** Takes a block up by 8 in three 2x stages and back down in the mirror order.

    Each stage is a short minimum-phase FIR low-pass (65, 49 and 33 taps, unity DC gain), so the
    round trip is short: its impulse response peaks 3 base-rate samples late, which is the
    latency the plug-in reports. The kernels come from tools/design_oversampler_kernels.py.

    All storage is sized in prepare(); upsample() and downsample() never allocate.
*/
class Oversampler
{
public:
    static constexpr int factor = 8;
    static constexpr int latencySamples = 3;
    static constexpr int numStages = 3;

    /** Sizes the delay lines and the 2x, 4x and 8x work buffers, then clears them. */
    void prepare (int maximumBlockLength, int numChannels, double sampleRate);

    /** Clears the delay lines and the work buffers without reallocating. */
    void reset();

    /** Upsamples n samples of each of numChannels channels. The result, 8n samples per channel,
        stays in the oversampler's 8x buffer and is returned as channel pointers. numChannels and
        n must not exceed what prepare() was given. */
    double* const* upsample (const double* const* input, int numChannels, int n);

    /** Downsamples the 8x buffer (as left by upsample and processed in place) into n samples of
        each output channel. */
    void downsample (double* const* output, int numChannels, int n);

    /** The same for one channel, so a caller can finish each channel's 8x work and bring it
        down while its samples are still in the cache. */
    void downsampleChannel (int channel, double* output, int n);

    /** The downsampling filters' memory of one channel (the past inputs of the three stages),
        so that a block can be brought down again from where it started. */
    struct DownState
    {
        std::array<double, 2 * (32 + 24 + 16)> values {};
    };
    void saveDownState (int channel, DownState& state) const noexcept;
    void restoreDownState (int channel, const DownState& state) noexcept;

    /** The 8x buffer's channel pointers (valid after prepare). */
    double* const* getOversampledChannels() noexcept { return channels8x.data(); }

    int getLatencySamples() const noexcept { return latencySamples; }
    int getNumChannels() const noexcept { return numChannelsPrepared; }
    int getMaximumBlockLength() const noexcept { return maxBlock; }

    /** The kernel of a stage (0 = base to 2x, 1 = 2x to 4x, 2 = 4x to 8x), for tests and tools. */
    static const double* getKernel (int stage) noexcept;
    static int getKernelLength (int stage) noexcept;

private:
public:
    /** Every form of the filter loops this CPU can run, widest first, with a name each; tests
        check them all and benchmarks compare them. useKernels() makes one of them current
        (prepare() picks the widest again). */
    using KernelSet = OversamplerLoops::Form;
    static std::vector<KernelSet> kernelSetsForThisCpu() { return OversamplerLoops::formsForThisCpu(); }
    void useKernels (const KernelSet& set) noexcept { kernels = set; }

private:
    using UpKernel = OversamplerLoops::Up;
    using DownKernel = OversamplerLoops::Down;

    static constexpr std::array<int, numStages> kernelLengths { 65, 49, 33 };
    static constexpr int maxKernelLength = 65;
    static constexpr int maxEvenTaps = (maxKernelLength + 1) / 2;

    /** One 2x stage. The filters run block-wise over a scratch line that holds the stage's past
        inputs followed by the block, so every tap reads a contiguous run and nothing is shifted
        per sample; after the block the last inputs are kept as the channel's past. */
    struct Stage
    {
        int length = 0;   // N, odd
        int past = 0;   // (N - 1) / 2: input samples of the past that each polyphase branch reads

        // Upsampling branches with the zero-stuffing gain folded in: 2 h[2k] and 2 h[2k+1].
        std::array<double, maxEvenTaps> upEven {}, upOdd {};
        std::array<double, maxKernelLength> down {};

        // Per channel pasts, `past` values each: the up filter's input, and the even and odd
        // input samples of the down filter.
        std::vector<double> upPast, downPastEven, downPastOdd;
        // Shared by the channels (they run one after the other): past + block.
        std::vector<double> upLine, downLineEven, downLineOdd;

        void prepare (int stageIndex, int numChannels, int maxInputLength);
        void reset();
        void upsampleChannel (UpKernel kernel, int channel, const double* in, double* out, int n) noexcept;
        /** Where upsampleChannel wants its input: passing this as `in` saves the copy. */
        double* upsampleInput() noexcept { return upLine.data() + past; }
        void downsampleChannel (DownKernel kernel, int channel, const double* in, double* out, int n) noexcept;
    };

    std::array<Stage, numStages> stages;
    KernelSet kernels = OversamplerLoops::formsForThisCpu().front();
    std::vector<double> storage2x, storage4x, storage8x;
    std::vector<double*> channels2x, channels4x, channels8x;
    int numChannelsPrepared = 0;
    int maxBlock = 0;
};
