/*
 * Mixes the channels of a layout, located through a ChannelMap, into six output buffers in the
 * order L, R, C, LFE, Ls, Rs. foldDownTo51 zeroes the six outputs and then makes one weighted
 * accumulate per source position and destination through Mixer. Mixer skips any position whose
 * mapped index is negative or not below the input channel count. Because every add sums into its
 * target, a destination fed from several positions receives their weighted sum.
 */
#include "FoldDown.h"

#include <algorithm>

namespace
{
enum Out
{
    outL,
    outR,
    outC,
    outLfe,
    outLs,
    outRs
};

// 1/sqrt(2), an amplitude gain of -3 dB.
constexpr double minus3dB = 0.7071067811865476;

struct Mixer
{
    const ChannelMap& map;
    const double* const* in;
    int numInputChannels;
    double* const* out;
    int numSamples;

    bool present (ChannelMap::Position p) const noexcept
    {
        return map[p] >= 0 && map[p] < numInputChannels;
    }

    void add (ChannelMap::Position from, Out to, double gain) const noexcept
    {
        if (! present (from))
            return;

        const double* src = in[map[from]];
        double* dst = out[to];
        for (int i = 0; i < numSamples; ++i)
            dst[i] += gain * src[i];
    }
};
}

void foldDownTo51 (const ChannelMap& map, const double* const* in, int numInputChannels,
                   double* const* out, int numSamples) noexcept
{
    using P = ChannelMap;

    for (int ch = 0; ch < 6; ++ch)
        std::fill (out[ch], out[ch] + numSamples, 0.0);

    const Mixer mix { map, in, numInputChannels, out, numSamples };

    mix.add (P::left, outL, 1.0);
    mix.add (P::right, outR, 1.0);
    mix.add (P::centre, outC, 1.0);
    mix.add (P::lfe, outLfe, 1.0);

    // Side and rear pairs are used only when neither plain surround is present, so a layout with
    // just one of leftSurround or rightSurround takes the else branch and its side and rear
    // channels contribute nothing.
    if (! mix.present (P::leftSurround) && ! mix.present (P::rightSurround))
    {
        mix.add (P::leftSurroundSide, outLs, 1.0);
        mix.add (P::leftSurroundRear, outLs, 1.0);
        mix.add (P::rightSurroundSide, outRs, 1.0);
        mix.add (P::rightSurroundRear, outRs, 1.0);
    }
    else
    {
        mix.add (P::leftSurround, outLs, 1.0);
        mix.add (P::rightSurround, outRs, 1.0);
    }

    mix.add (P::topFrontLeft, outL, minus3dB);
    mix.add (P::topFrontRight, outR, minus3dB);

    // Each top side is split evenly between the front and the surround output of its own side.
    mix.add (P::topSideLeft, outL, 0.5);
    mix.add (P::topSideLeft, outLs, 0.5);
    mix.add (P::topSideRight, outR, 0.5);
    mix.add (P::topSideRight, outRs, 0.5);

    mix.add (P::topRearLeft, outLs, minus3dB);
    mix.add (P::topRearRight, outRs, minus3dB);

    mix.add (P::wideLeft, outL, minus3dB);
    mix.add (P::wideRight, outR, minus3dB);
}
