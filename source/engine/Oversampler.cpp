// Placeholder until the polyphase stages land: zero-order hold up, decimation down.
#include "Oversampler.h"

#include <cassert>

static const double unitKernel[1] = { 1.0 };
const double* Oversampler::getKernel (int) noexcept { return unitKernel; }
int Oversampler::getKernelLength (int) noexcept { return 1; }

void Oversampler::prepare (int maximumBlockLength, int numChannels, double)
{
    maxBlock = maximumBlockLength;
    numChannelsPrepared = numChannels;
    buffer8x.assign ((std::size_t) numChannels, std::vector<double> ((std::size_t) maximumBlockLength * factor, 0.0));
    channels8x.resize ((std::size_t) numChannels);
    for (std::size_t i = 0; i < channels8x.size(); ++i)
        channels8x[i] = buffer8x[i].data();
}

void Oversampler::reset() {}

double* const* Oversampler::upsample (const double* const* input, int numChannels, int n)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n * factor; ++i)
            channels8x[(std::size_t) ch][i] = input[ch][i / factor];
    return channels8x.data();
}

void Oversampler::downsample (double* const* output, int numChannels, int n)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            output[ch][i] = channels8x[(std::size_t) ch][i * factor];
}
