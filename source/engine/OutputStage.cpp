/*
 * Turns decibel values into linear gains and scales channel buffers in place by them.
 */
#include "OutputStage.h"

#include <cmath>

namespace OutputStage
{
double gainOf (float db) noexcept
{
    return db <= -100.0f ? 0.0 : std::pow (10.0, (double) db / 20.0);
}

void applyGainDb (double* const* channels, int numChannels, int numSamples, float db) noexcept
{
    const double gain = gainOf (db);
    // Example: 0 dB gives exactly 1, so the samples stay untouched.
    if (std::abs (gain - 1.0) <= 0.000001)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] *= gain;
}
}
