#include "Oversampler.h"
#include "VectorClones.h"

#include <algorithm>
#include <cassert>

// The FIR loops are the hottest code of the plug-in: built for the wider vector units too.

namespace
{
    // Outputs computed per pass over the taps. The accumulators of one chunk stay in L1 (or in
    // registers) while every tap streams over a contiguous run of the input, so the inner loops
    // vectorise across outputs without reordering any sum.
    constexpr int chunkSize = 32;

    #if defined (__GNUC__) || defined (__clang__)
     #define OLVEX_ALWAYS_INLINE inline __attribute__ ((always_inline))
    #else
     #define OLVEX_ALWAYS_INLINE inline
    #endif

    /** count outputs pairs of one 2x upsampling chunk: y[2m] = sum over k <= past of 2 h[2k] x[m - k],
        y[2m + 1] = sum over k < past of 2 h[2k + 1] x[m - k]. Inlined into each vector variant. */
    OLVEX_ALWAYS_INLINE void upsampleChunk (const double* line, int past, int start, int count,
                                            const double* evenTaps, const double* oddTaps, double* y) noexcept
    {
        double even[chunkSize] = {};
        double odd[chunkSize] = {};

        for (int k = 0; k < past; ++k)
        {
            const double ce = evenTaps[k];
            const double co = oddTaps[k];
            const double* x = line + past + start - k;

            for (int i = 0; i < count; ++i)
            {
                even[i] += ce * x[i];
                odd[i] += co * x[i];
            }
        }

        const double ce = evenTaps[past];
        const double* x = line + start;

        for (int i = 0; i < count; ++i)
            even[i] += ce * x[i];

        for (int i = 0; i < count; ++i)
        {
            y[2 * i] = even[i];
            y[2 * i + 1] = odd[i];
        }
    }

    /** count outputs of one 2x downsampling chunk: z[j] = sum over k < N of h[k] u[2j + 1 - k], with
        the even taps reading the odd half of u and the odd taps the even half. */
    OLVEX_ALWAYS_INLINE void downsampleChunk (const double* lineEven, const double* lineOdd, int past, int start,
                                              int count, const double* taps, double* z) noexcept
    {
        double acc[chunkSize] = {};

        for (int q = 0; q < past; ++q)
        {
            const double cEven = taps[2 * q];       // meets u[2(j - q) + 1]
            const double cOdd = taps[2 * q + 1];    // meets u[2(j - q)]
            const double* xOdd = lineOdd + past + start - q;
            const double* xEven = lineEven + past + start - q;

            for (int i = 0; i < count; ++i)
            {
                acc[i] += cEven * xOdd[i];
                acc[i] += cOdd * xEven[i];
            }
        }

        const double cLast = taps[2 * past];
        const double* xOdd = lineOdd + start;

        for (int i = 0; i < count; ++i)
            acc[i] += cLast * xOdd[i];

        std::copy (acc, acc + count, z);
    }
}

//==============================================================================
void Oversampler::Stage::prepare (int stageIndex, int numChannels, int maxInputLength)
{
    const double* kernel = getKernel (stageIndex);
    length = getKernelLength (stageIndex);
    past = (length - 1) / 2;

    assert (kernel != nullptr && length % 2 == 1 && length <= maxKernelLength);

    upEven.fill (0.0);
    upOdd.fill (0.0);
    down.fill (0.0);

    for (int k = 0; 2 * k < length; ++k)
        upEven[(size_t) k] = 2.0 * kernel[2 * k];

    for (int k = 0; 2 * k + 1 < length; ++k)
        upOdd[(size_t) k] = 2.0 * kernel[2 * k + 1];

    std::copy (kernel, kernel + length, down.begin());

    const auto pastValues = (size_t) numChannels * (size_t) past;
    upPast.assign (pastValues, 0.0);
    downPastEven.assign (pastValues, 0.0);
    downPastOdd.assign (pastValues, 0.0);

    // Up: maxInputLength inputs. Down: 2 * maxInputLength inputs, split into two halves of maxInputLength.
    const auto lineLength = (size_t) (past + maxInputLength);
    upLine.assign (lineLength, 0.0);
    downLineEven.assign (lineLength, 0.0);
    downLineOdd.assign (lineLength, 0.0);
}

void Oversampler::Stage::reset()
{
    std::fill (upPast.begin(), upPast.end(), 0.0);
    std::fill (downPastEven.begin(), downPastEven.end(), 0.0);
    std::fill (downPastOdd.begin(), downPastOdd.end(), 0.0);
}

OLVEX_VECTOR_CLONES void Oversampler::Stage::upsampleChannel (int channel, const double* in, double* out, int n) noexcept
{
    // line[past + m] = x[m], line[past - k + m] = x[m - k]: the delay line of input m is the
    // contiguous run ending at line + past + m, read backwards.
    double* line = upLine.data();
    double* channelPast = upPast.data() + (size_t) channel * (size_t) past;

    std::copy (channelPast, channelPast + past, line);
    std::copy (in, in + n, line + past);

    const double* evenTaps = upEven.data();
    const double* oddTaps = upOdd.data();

    for (int start = 0; start < n; start += chunkSize)
    {
        // A full chunk has its length known to the compiler, which then keeps the accumulators
        // in registers; the sums are the same either way.
        const int count = std::min (chunkSize, n - start);
        if (count == chunkSize)
            upsampleChunk (line, past, start, chunkSize, evenTaps, oddTaps, out + 2 * start);
        else
            upsampleChunk (line, past, start, count, evenTaps, oddTaps, out + 2 * start);
    }

    // The last `past` inputs (some of them from the old past when the block is short).
    std::copy (line + n, line + n + past, channelPast);
}

OLVEX_VECTOR_CLONES void Oversampler::Stage::downsampleChannel (int channel, const double* in, double* out, int n) noexcept
{
    // z[j] = sum over k < N of h[k] u[2j + 1 - k]. Splitting u into its even and odd samples turns
    // the taps into two contiguous runs: even k reads the odd half, odd k the even half.
    double* lineEven = downLineEven.data();
    double* lineOdd = downLineOdd.data();
    double* pastEven = downPastEven.data() + (size_t) channel * (size_t) past;
    double* pastOdd = downPastOdd.data() + (size_t) channel * (size_t) past;

    std::copy (pastEven, pastEven + past, lineEven);
    std::copy (pastOdd, pastOdd + past, lineOdd);

    for (int j = 0; j < n; ++j)
    {
        lineEven[past + j] = in[2 * j];
        lineOdd[past + j] = in[2 * j + 1];
    }

    const double* taps = down.data();

    for (int start = 0; start < n; start += chunkSize)
    {
        const int count = std::min (chunkSize, n - start);
        if (count == chunkSize)
            downsampleChunk (lineEven, lineOdd, past, start, chunkSize, taps, out + start);
        else
            downsampleChunk (lineEven, lineOdd, past, start, count, taps, out + start);
    }

    std::copy (lineEven + n, lineEven + n + past, pastEven);
    std::copy (lineOdd + n, lineOdd + n + past, pastOdd);
}

//==============================================================================
void Oversampler::prepare (int maximumBlockLength, int numChannels, double sampleRate)
{
    assert (maximumBlockLength > 0);
    assert (numChannels > 0);
    assert (sampleRate > 0.0);

    maxBlock = maximumBlockLength;
    numChannelsPrepared = numChannels;

    for (int s = 0; s < numStages; ++s)
        stages[(size_t) s].prepare (s, numChannels, maxBlock << s);

    const auto prepareBuffer = [numChannels] (std::vector<double>& storage, std::vector<double*>& pointers, int length)
    {
        storage.assign ((size_t) numChannels * (size_t) length, 0.0);
        pointers.resize ((size_t) numChannels);

        for (int ch = 0; ch < numChannels; ++ch)
            pointers[(size_t) ch] = storage.data() + (size_t) ch * (size_t) length;
    };

    prepareBuffer (storage2x, channels2x, 2 * maxBlock);
    prepareBuffer (storage4x, channels4x, 4 * maxBlock);
    prepareBuffer (storage8x, channels8x, 8 * maxBlock);

    reset();
}

void Oversampler::reset()
{
    for (auto& stage : stages)
        stage.reset();

    std::fill (storage2x.begin(), storage2x.end(), 0.0);
    std::fill (storage4x.begin(), storage4x.end(), 0.0);
    std::fill (storage8x.begin(), storage8x.end(), 0.0);
}

double* const* Oversampler::upsample (const double* const* input, int numChannels, int n)
{
    assert (numChannels >= 0 && numChannels <= numChannelsPrepared);
    assert (n >= 0 && n <= maxBlock);

    // Channel by channel through all three stages keeps one channel's data hot in the cache.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = (size_t) ch;
        stages[0].upsampleChannel (ch, input[ch], channels2x[c], n);
        stages[1].upsampleChannel (ch, channels2x[c], channels4x[c], 2 * n);
        stages[2].upsampleChannel (ch, channels4x[c], channels8x[c], 4 * n);
    }

    return channels8x.data();
}

void Oversampler::downsample (double* const* output, int numChannels, int n)
{
    assert (numChannels >= 0 && numChannels <= numChannelsPrepared);
    assert (n >= 0 && n <= maxBlock);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto c = (size_t) ch;
        stages[2].downsampleChannel (ch, channels8x[c], channels4x[c], 4 * n);
        stages[1].downsampleChannel (ch, channels4x[c], channels2x[c], 2 * n);
        stages[0].downsampleChannel (ch, channels2x[c], output[ch], n);
    }
}
