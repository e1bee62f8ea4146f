#pragma once

/** The K-weighting curve of loudness measurement: a +4 dB high shelf around 1.7 kHz followed by a
    38 Hz high pass, each a biquad in transposed direct form II with coefficients normalised by a0.

    One instance filters one channel. The limiter's sky reference and the loudness meters share it,
    so both see exactly the same weighting. */
class KWeightingFilter
{
public:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        double processSample (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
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

    const Biquad& getShelf() const noexcept { return shelf; }
    const Biquad& getHighPass() const noexcept { return highPass; }

private:
    Biquad shelf, highPass;
};
