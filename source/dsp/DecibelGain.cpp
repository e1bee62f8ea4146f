/*
 * Converts dB gains to linear factors, muting at -100 dB and below, and scales blocks in place
 * unless the factor is within 0.000001 of unity.
 */
#include "DecibelGain.h"

#include <cmath>

namespace DecibelGain
{
double toLinear (double db) noexcept
{
    return db <= -100.0 ? 0.0 : std::pow (10.0, db / 20.0);
}

void apply (double* const* channels, int numChannels, int numSamples, double db) noexcept
{
    const double gain = toLinear (db);
    // Returning here leaves samples untouched when the factor is that close to one; 0 dB gives
    // exactly 1.
    if (std::abs (gain - 1.0) <= 0.000001)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] *= gain;
}
}
