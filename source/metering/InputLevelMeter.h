#pragma once

/** The input level of two channels: a per-sample one-pole of |x| with a 300 ms time constant.
    Runs on every block, active or not, bypassed or processed. */
class InputLevelMeter
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Follows left and right (pass the same channel twice for mono) over numSamples samples. */
    void process (const double* left, const double* right, int numSamples) noexcept;

    /** The level in dB: -140 at 1e-12 or less, never below -150 otherwise. */
    float getLevelDb (int side) const noexcept;

private:
    double coefficient = 1.0;
    double level[2] {};
};
