#pragma once

/** Holds the largest grip reduction for half a second, then lets it fall at 20 dB/s, so a short
    peak-catching event stays readable on the meters. Updated once per block. */
class GripHold
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Takes the block's grip maximum (dB) and its length; returns the held reading in dB. */
    float update (float gripBlockMaxDb, int numSamples) noexcept;

private:
    double held = 0.0;
    int holdCounter = 0;
    int holdLength = 1;
    double fallPerSample = 0.0;
};
