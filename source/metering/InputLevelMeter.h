#pragma once

/** The input level of two channels: a per-sample one-pole of |x| with a 300 ms time constant.
    Runs on every block, active or not, bypassed or processed. Only the level at the end of a
    block is read, so whole runs of 8 samples are taken in closed form. */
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
    static constexpr int runLength = 8;

    double coefficient = 1.0;
    double level[2] {};

    // Runs of 8 at a time: sample j of a run weighs c keep^(7 - j) at the run's end, and what
    // has been gathered decays by keep^8 per run.
    double runWeights[runLength] {};
    double runDecay = 1.0;
};
