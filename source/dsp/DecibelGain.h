#pragma once

/** The one rule for every gain set in dB on a block: Gain, TRIM, the MATCH attenuation of either
    path, and the TRIM factor of the true-peak reading. */
namespace DecibelGain
{
/** 10^(db/20); 0 at or below -100 dB, so a huge cut mutes instead of leaving 1e-5. */
double toLinear (double db) noexcept;

/** Multiplies numChannels channels by the gain of db, unless it is within 0.000001 of unity. */
void apply (double* const* channels, int numChannels, int numSamples, double db) noexcept;
}
