#pragma once

/** The K-weighting pre-filter: a +4 dB high shelf near 1.7 kHz followed by a 38 Hz high pass,
    both biquads in transposed direct form II. The sky reference and the loudness meter run one
    per measured channel. */
class KWeightingFilter
{
public:
    /** Computes the coefficients for the sample rate and clears the state. */
    void prepare (double sampleRate);

    /** Clears the filter state, keeping the coefficients. */
    void reset() noexcept;

    double processSample (double x) noexcept
    {
        return highPass.process (shelf.process (x));
    }

private:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double process (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    Biquad shelf, highPass;
};
