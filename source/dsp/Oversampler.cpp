#include "Oversampler.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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

void Oversampler::Stage::upsampleChannel (UpKernel kernel, int channel, const double* in, double* out, int n) noexcept
{
    // line[past + m] = x[m], line[past - k + m] = x[m - k]: the delay line of input m is the
    // contiguous run ending at line + past + m, read backwards.
    double* line = upLine.data();
    double* channelPast = upPast.data() + (size_t) channel * (size_t) past;

    std::copy (channelPast, channelPast + past, line);

    // The stage before may have written the block straight into the line already.
    if (in != line + past)
        std::copy (in, in + n, line + past);

    kernel (line, past, n, upEven.data(), upOdd.data(), out);

    // The last `past` inputs (some of them from the old past when the block is short).
    std::copy (line + n, line + n + past, channelPast);
}

void Oversampler::Stage::downsampleChannel (DownKernel kernel, int channel, const double* in, double* out, int n) noexcept
{
    // z[j] = sum over k < N of h[k] u[2j + 1 - k]. Splitting u into its even and odd samples turns
    // the taps into two contiguous runs: even k reads the odd half, odd k the even half.
    double* lineEven = downLineEven.data();
    double* lineOdd = downLineOdd.data();
    double* pastEven = downPastEven.data() + (size_t) channel * (size_t) past;
    double* pastOdd = downPastOdd.data() + (size_t) channel * (size_t) past;

    std::copy (pastEven, pastEven + past, lineEven);
    std::copy (pastOdd, pastOdd + past, lineOdd);

    kernel (in, lineEven, lineOdd, past, n, down.data(), out);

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
    kernels = OversamplerLoops::formsForThisCpu().front();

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
        // Each stage writes straight into the next one's line, after the past it keeps there.
        double* into2 = stages[1].upsampleInput();
        double* into3 = stages[2].upsampleInput();
        stages[0].upsampleChannel (kernels.up, ch, input[ch], into2, n);
        stages[1].upsampleChannel (kernels.up, ch, into2, into3, 2 * n);
        stages[2].upsampleChannel (kernels.up, ch, into3, channels8x[(size_t) ch], 4 * n);
    }

    return channels8x.data();
}

void Oversampler::downsample (double* const* output, int numChannels, int n)
{
    assert (numChannels >= 0 && numChannels <= numChannelsPrepared);

    for (int ch = 0; ch < numChannels; ++ch)
        downsampleChannel (ch, output[ch], n);
}

void Oversampler::downsampleChannel (int channel, double* output, int n)
{
    assert (channel >= 0 && channel < numChannelsPrepared);
    assert (n >= 0 && n <= maxBlock);

    const auto c = (size_t) channel;
    stages[2].downsampleChannel (kernels.down, channel, channels8x[c], channels4x[c], 4 * n);
    stages[1].downsampleChannel (kernels.down, channel, channels4x[c], channels2x[c], 2 * n);
    stages[0].downsampleChannel (kernels.down, channel, channels2x[c], output, n);
}
