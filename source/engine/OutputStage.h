#pragma once

/** The gains of the output stage (TRIM, and the MATCH attenuation of either path). */
namespace OutputStage
{
    /** 10^(db/20), 0 at or below -100 dB. */
    double gainOf (float db) noexcept;

    /** Multiplies numChannels channels by the gain of db, unless it is within 0.000001 of unity. */
    void applyGainDb (double* const* channels, int numChannels, int numSamples, float db) noexcept;
}
