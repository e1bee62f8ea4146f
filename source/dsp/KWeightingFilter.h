#pragma once

/** The K-weighting curve of loudness measurement: a +4 dB high shelf around 1.7 kHz followed by a
    38 Hz high pass, each a biquad in transposed direct form II with coefficients normalised by a0.

    One instance filters one channel. The limiter's sky reference and the loudness meters share it,
    so both see the same weighting.

    filterSumOfSquares (the meters') runs the cascade 8 samples at a time in its state-space form:
    the four biquad states s and 8 inputs x give the 8 outputs y = C s + D x and the states 8
    samples on, s' = A s + B x, with C, D, A, B taken from the per-sample recursion itself in
    prepare(). The recursion then waits on one matrix product per 8 samples instead of on every
    sample. The high pass's double pole near z = 1 lets any two roundings of this filter drift
    apart by some 1e-12 of the signal, far below what a meter shows; the sky reference, which the
    limiter's 1e-12 agreement runs through, keeps the per-sample recursion. */
class KWeightingFilter
{
public:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double processSample (double x) noexcept
        {
            // The terms of z1 that do not wait on y are added first: the recursion then runs
            // through one multiply and two adds (or a fused multiply-add and an add).
            const double y = b0 * x + z1;
            z1 = (b1 * x + z2) - a1 * y;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    /** Computes both stages' coefficients for the sample rate and clears the state. */
    void prepare (double sampleRate);

    /** Clears the state, keeping the coefficients. */
    void reset() noexcept;

    double processSample (double x) noexcept
    {
        return highPass.processSample (shelf.processSample (x));
    }

    /** Filters n samples of x and returns the sum of the squared outputs. */
    double filterSumOfSquares (const double* x, int n) noexcept;

    /** The same for two channels in one pass, so their recursions overlap; returns both sums added. */
    static double filterSumOfSquares (KWeightingFilter& a, const double* xa,
                                      KWeightingFilter& b, const double* xb, int n) noexcept;

    /** Filters n samples of x and adds each squared output to squares[i] (writes it, when first). */
    void filterSquaresInto (const double* x, double* squares, int n, bool first) noexcept;

    /** The same for two channels in one pass: squares[i] gets a's square added, then b's. */
    static void filterSquaresInto (KWeightingFilter& a, const double* xa, KWeightingFilter& b, const double* xb,
                                   double* squares, int n, bool first) noexcept;

    const Biquad& getShelf() const noexcept { return shelf; }
    const Biquad& getHighPass() const noexcept { return highPass; }

private:
    static constexpr int blockLength = 8, numStates = 4;

    struct BlockStepper;
    void prepareBlockForm() noexcept;
    void getState (double* s) const noexcept;
    void setState (const double* s) noexcept;

    Biquad shelf, highPass;

    // The block form, by columns: outputs from states (C) and from inputs (D), next states from
    // states (A) and from inputs (B).
    double fromState[numStates][blockLength] {};
    double fromInput[blockLength][blockLength] {};
    double stateFromState[numStates][numStates] {};
    double stateFromInput[blockLength][numStates] {};
};
