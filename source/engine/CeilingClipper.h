#pragma once

/** The final safety stage at 8x: bends every sample under the ceiling with a 0.2 dB soft knee.

    Below C - 0.1 dB nothing happens, above C + 0.1 dB the sample is held at exactly C, in between
    the reduction follows (level - (C - 0.1))^2 / 0.4. Channels are not linked.
*/
namespace CeilingClipper
{
constexpr double kneeWidthDb = 0.2;

/** Gain reduction in dB for a sample at levelDb under a ceiling of ceilingDb. */
double reductionDb (double levelDb, double ceilingDb) noexcept;

/** Clips numSamples samples of each channel in place and returns the largest magnitude it
    leaves in any of them (the block's true peak when the channels are the 8x signal). */
double process (double* const* channels, int numChannels, int numSamples, double ceilingDb) noexcept;
}
