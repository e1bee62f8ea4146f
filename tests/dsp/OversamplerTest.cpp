/*
 * Checks the Oversampler's three-stage 8x up and down paths against a plain delay-line
 * transcription, across block splits, channel counts and every kernel set this CPU offers. It then
 * checks reset, the round-trip loss of steady sines, the DC level and latency, and each kernel's
 * length, gain and frequency response. Both paths go up, through a nonlinear bend, and back down.
 * Their 8x and base-rate outputs are compared sample by sample within a relative 1e-12. In each
 * block the bent values are written into the buffers upsample returned before downsample is
 * called.
 */
#include "dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

//==============================================================================
/** The filters written the plain way: one delay line per stage, shifted by one per input
    sample, and a full dot product per output. The fast path must give the same numbers. */
class DirectFormOversampler
{
public:
    // Copies each stage's kernel and gives both directions a zeroed delay line of the kernel's
    // length, so the reference starts from silence like a freshly prepared Oversampler.
    DirectFormOversampler()
    {
        for (int s = 0; s < Oversampler::numStages; ++s)
        {
            const double* k = Oversampler::getKernel (s);
            kernels[(size_t) s].assign (k, k + Oversampler::getKernelLength (s));
            upLines[(size_t) s].assign (kernels[(size_t) s].size(), 0.0);
            downLines[(size_t) s].assign (kernels[(size_t) s].size(), 0.0);
        }
    }

    // Each stage doubles the rate as a polyphase interpolator: even-indexed taps give the first
    // output and odd-indexed taps the second, both against one line of real input samples. The
    // factor 2 restores the gain lost to the implied zeros. Example: a 65-tap kernel has 33 even
    // taps reading d[0..32] and 32 odd taps reading d[0..31]. Three stages turn N samples into 8N.
    std::vector<double> upsample (const std::vector<double>& x)
    {
        std::vector<double> signal = x;

        // Stages run 0, 1, 2, so stage 0 works at the base rate and stage 2 produces the 8x
        // signal.
        for (size_t s = 0; s < 3; ++s)
        {
            const auto& h = kernels[s];
            auto& d = upLines[s];
            const size_t n = h.size();
            std::vector<double> y;

            for (double v : signal)
            {
                // One shift per input sample, with no zeros stored, which is why both sums index
                // d[k] rather than d[2k].
                shiftIn (d, v);
                double even = 0.0, odd = 0.0;

                for (size_t k = 0; 2 * k < n; ++k)
                    even += h[2 * k] * d[k];

                for (size_t k = 0; 2 * k + 1 < n; ++k)
                    odd += h[2 * k + 1] * d[k];

                y.push_back (2.0 * even);
                y.push_back (2.0 * odd);
            }

            signal = std::move (y);
        }

        return signal;
    }

    // Runs the stages in reverse, from 2 down to 0. Each stage pushes two samples into its line
    // and then takes one full dot product, so the value kept is the filter output after the later
    // sample of each pair.
    std::vector<double> downsample (const std::vector<double>& x8)
    {
        std::vector<double> signal = x8;

        for (int s = 2; s >= 0; --s)
        {
            const auto& h = kernels[(size_t) s];
            auto& d = downLines[(size_t) s];
            std::vector<double> z;

            // Stops before an unpaired last sample. An 8N input halves evenly to 4N, 2N and N.
            for (size_t j = 0; 2 * j + 1 < signal.size(); ++j)
            {
                shiftIn (d, signal[2 * j]);
                shiftIn (d, signal[2 * j + 1]);
                double sum = 0.0;

                for (size_t k = 0; k < h.size(); ++k)
                    sum += h[k] * d[k];

                z.push_back (sum);
            }

            signal = std::move (z);
        }

        return signal;
    }

private:
    // After the call, d[k] holds the sample k steps back. The vector must be non-empty; the kernel
    // lengths make it so.
    static void shiftIn (std::vector<double>& d, double v)
    {
        for (size_t k = d.size() - 1; k > 0; --k)
            d[k] = d[k - 1];

        d[0] = v;
    }

    // Up and down keep separate histories, so each direction can be fed a whole signal in one
    // call.
    std::array<std::vector<double>, 3> kernels, upLines, downLines;
};

/** Sines, a chirp, seeded noise, steps and single spikes: something for every tap. */
std::vector<double> variedSignal (int length, unsigned seed)
{
    // The fixed seed makes every run produce the same signal.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> x ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const double t = (double) i;
        double v = 0.3 * std::sin (2.0 * pi * 0.013 * t) + 0.2 * std::sin (2.0 * pi * (0.05 + 0.4 * t / length) * t);
        v += 0.25 * noise (rng);
        // Square wave of ±0.4 that flips sign every 500 samples.
        v += (i / 500) % 2 == 0 ? 0.4 : -0.4;

        // Spikes of +3 at samples 0, 997, 1994 and 2991 in a 3001-sample signal.
        if (i % 997 == 0)
            v += 3.0;

        x[(size_t) i] = v;
    }

    return x;
}

/** Something to run between upsampling and downsampling, so the down filters see content
    the up filters did not shape (as they do after the limiter). */
double bend (double v) { return std::tanh (2.0 * v) * 0.7 + 0.01 * v * v; }

// up8x holds the 8x signal before bending; down holds the base-rate result after bending.
struct SplitRun
{
    std::vector<double> up8x, down;
};

/** Runs one channel through up, bend, down in blocks of the given sizes (cycled). */
SplitRun runFast (const std::vector<double>& x, const std::vector<int>& blockSizes, int maxBlock,
                  const Oversampler::KernelSet& kernels)
{
    // A fresh instance for each kernel set. It is prepared for the largest block so that every
    // block size in the cycle fits.
    Oversampler os;
    os.prepare (maxBlock, 1, 48000.0);
    os.useKernels (kernels);
    SplitRun result;
    std::vector<double> out ((size_t) maxBlock);
    size_t pos = 0, which = 0;

    while (pos < x.size())
    {
        // Sizes cycle through the list and are clipped to what remains. With {100,1,1,250,2} the
        // sizes run 100, 1, 1, 250, 2, 100, …, and the last block takes only the remainder.
        const int n = (int) std::min ((size_t) blockSizes[which++ % blockSizes.size()], x.size() - pos);
        const double* in[] = { x.data() + pos };
        double* const* up = os.upsample (in, 1, n);

        // Raw 8x samples are recorded first, then bent in place so that downsample filters the
        // bent values.
        for (int i = 0; i < 8 * n; ++i)
        {
            result.up8x.push_back (up[0][i]);
            up[0][i] = bend (up[0][i]);
        }

        double* outs[] = { out.data() };
        os.downsample (outs, 1, n);
        // Only the first n samples of out belong to this block.
        result.down.insert (result.down.end(), out.begin(), out.begin() + n);
        pos += (size_t) n;
    }

    return result;
}

// The reference takes the whole signal in one call per direction. Matching it from split blocks
// shows that the fast path carries its filter state across block boundaries.
SplitRun runDirect (const std::vector<double>& x)
{
    DirectFormOversampler ref;
    SplitRun result;
    result.up8x = ref.upsample (x);
    std::vector<double> bent = result.up8x;

    for (auto& v : bent)
        v = bend (v);

    result.down = ref.downsample (bent);
    return result;
}

// The tolerance is 1e-12 absolute below magnitude 1 and relative above it; for example, an
// expected 3.2 allows 3.2e-12. Reporting stops after five mismatches.
void expectClose (const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    int failures = 0;

    for (size_t i = 0; i < actual.size() && failures < 5; ++i)
    {
        const double tolerance = 1.0e-12 * std::max (1.0, std::abs (expected[i]));

        if (std::abs (actual[i] - expected[i]) > tolerance)
        {
            ADD_FAILURE() << what << " differs at " << i << ": " << actual[i] << " vs " << expected[i];
            ++failures;
        }
    }
}

/** Amplitude of the component at frequency f (cycles per sample) by a least-squares fit. */
double amplitudeAt (const std::vector<double>& y, size_t from, double f)
{
    // Fits a·sin + b·cos by solving the 2×2 normal equations with Cramer's rule. hypot makes the
    // result independent of phase. Samples before from are skipped so that start-up transients
    // don't count.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;

    for (size_t i = from; i < y.size(); ++i)
    {
        const double s = std::sin (2.0 * pi * f * (double) i), c = std::cos (2.0 * pi * f * (double) i);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }

    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::hypot (a, b);
}

// The kernel's DTFT magnitude in dB at f cycles per sample of that stage's own rate; 0 dB means
// unity.
double kernelResponseDb (int stage, double f)
{
    const double* h = Oversampler::getKernel (stage);
    std::complex<double> sum;

    for (int n = 0; n < Oversampler::getKernelLength (stage); ++n)
        sum += h[n] * std::polar (1.0, -2.0 * pi * f * n);

    return 20.0 * std::log10 (std::abs (sum));
}

// A single block with nothing between up and down, so the output shows only the filters. The
// return of upsample is not needed, because downsample works on the oversampler's own buffers.
std::vector<double> roundTrip (const std::vector<double>& x)
{
    Oversampler os;
    const int n = (int) x.size();
    os.prepare (n, 1, 44100.0);
    std::vector<double> y ((size_t) n);
    const double* in[] = { x.data() };
    double* out[] = { y.data() };
    os.upsample (in, 1, n);
    os.downsample (out, 1, n);
    return y;
}
}

//==============================================================================
class OversamplerSplitTest : public ::testing::TestWithParam<std::vector<int>>
{
};

// maxBlock comes from the largest listed size, so prepare covers every block in the cycle.
TEST_P (OversamplerSplitTest, MatchesTheDirectFormWhateverTheBlockSizes)
{
    const auto x = variedSignal (3001, 7);
    const auto& sizes = GetParam();
    const int maxBlock = *std::max_element (sizes.begin(), sizes.end());

    const auto expected = runDirect (x);

    // Every instruction-set form of the filter loops this machine can run.
    for (const auto& kernels : Oversampler::kernelSetsForThisCpu())
    {
        SCOPED_TRACE (kernels.name);
        const auto actual = runFast (x, sizes, maxBlock, kernels);

        expectClose (actual.up8x, expected.up8x, "8x signal");
        expectClose (actual.down, expected.down, "downsampled signal");
    }
}

// One whole block, one sample at a time, and irregular mixes including sizes one past powers of
// two.
INSTANTIATE_TEST_SUITE_P (Splits, OversamplerSplitTest,
                          ::testing::Values (std::vector<int> { 3001 },   // one block
                                             std::vector<int> { 1 },   // sample by sample
                                             std::vector<int> { 2, 1, 31, 7, 64, 33, 5, 512, 17, 3, 129 },
                                             std::vector<int> { 100, 1, 1, 250, 2 }));

// Each channel gets its own seed, 100 + ch. It must match the reference run on that channel alone,
// so any crosstalk between channels shows up. 700 samples in blocks of 128 gives five full blocks
// and a last block of 60.
TEST (Oversampler, EveryChannelRunsIndependentlyFromOneToSixteen)
{
    for (int numChannels : { 1, 2, 6, 16 })
    {
        SCOPED_TRACE (numChannels);
        const int length = 700, block = 128;
        Oversampler os;
        os.prepare (block, numChannels, 96000.0);
        EXPECT_EQ (os.getNumChannels(), numChannels);

        std::vector<std::vector<double>> inputs, up8x ((size_t) numChannels), outputs ((size_t) numChannels);

        for (int ch = 0; ch < numChannels; ++ch)
            inputs.push_back (variedSignal (length, 100u + (unsigned) ch));

        std::vector<std::vector<double>> blockOut ((size_t) numChannels, std::vector<double> ((size_t) block));

        for (int pos = 0; pos < length; pos += block)
        {
            const int n = std::min (block, length - pos);
            std::vector<const double*> in;
            std::vector<double*> out;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                in.push_back (inputs[(size_t) ch].data() + pos);
                out.push_back (blockOut[(size_t) ch].data());
            }

            double* const* up = os.upsample (in.data(), numChannels, n);
            // The returned pointer must be the same array that getOversampledChannels exposes.
            ASSERT_EQ (up, os.getOversampledChannels());

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < 8 * n; ++i)
                {
                    up8x[(size_t) ch].push_back (up[ch][i]);
                    up[ch][i] = bend (up[ch][i]);
                }

            os.downsample (out.data(), numChannels, n);

            for (int ch = 0; ch < numChannels; ++ch)
                outputs[(size_t) ch].insert (outputs[(size_t) ch].end(), out[(size_t) ch], out[(size_t) ch] + n);
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto expected = runDirect (inputs[(size_t) ch]);
            expectClose (up8x[(size_t) ch], expected.up8x, "8x signal");
            expectClose (outputs[(size_t) ch], expected.down, "downsampled signal");
        }
    }
}

// The buffer serves as both input and output. After noise and a reset, an impulse must give
// exactly the numbers a fresh instance gives; any leftover filter state would change them.
TEST (Oversampler, ResetForgetsThePast)
{
    Oversampler os;
    os.prepare (64, 1, 48000.0);
    std::vector<double> buffer (64);
    const double* in[] = { buffer.data() };
    double* out[] = { buffer.data() };

    auto noise = variedSignal (64, 3);
    std::copy (noise.begin(), noise.end(), buffer.begin());
    os.upsample (in, 1, 64);
    os.downsample (out, 1, 64);
    os.reset();

    std::fill (buffer.begin(), buffer.end(), 0.0);
    buffer[0] = 1.0;
    os.upsample (in, 1, 64);
    os.downsample (out, 1, 64);

    std::vector<double> impulse (64, 0.0);
    impulse[0] = 1.0;
    const auto fresh = roundTrip (impulse);

    for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ (buffer[i], fresh[i]) << i;
}

//==============================================================================
TEST (Oversampler, RoundTripLossOfSteadySines)
{
    // Loss in dB through up and down, as measured on these kernels (tools/design_oversampler_kernels.py
    // prints the same figures), with the bounds every kernel set must keep.
    struct Case
    {
        double frequency, expectedLossDb, atMostDb;
    };

    // Frequencies are in cycles per base-rate sample. From 0.44 upward, stage 0 sees 0.22 of its
    // own rate, the edge of its passband, hence the larger losses and looser bounds.
    const Case cases[] = {
        { 0.05, 0.078, 0.8 },
        { 0.20, 0.186, 0.8 },
        { 0.30, 0.064, 0.8 },
        { 0.40, 0.162, 0.8 },
        { 0.42, 0.168, 0.8 },
        { 0.44, 0.640, 1.4 },
        { 0.45, 2.709, 3.7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        std::vector<double> x (6000);

        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5 * std::sin (2.0 * pi * c.frequency * (double) i);

        const auto y = roundTrip (x);
        // Loss relative to the 0.5 input amplitude, measured after the first 500 samples.
        const double lossDb = -20.0 * std::log10 (amplitudeAt (y, 500, c.frequency) / 0.5);

        EXPECT_NEAR (lossDb, c.expectedLossDb, 0.01);
        EXPECT_LE (lossDb, c.atMostDb);
    }
}

// A round trip meets stage s at f / 2^(s+1) of its rate, once going up and once going down.
// Example: f = 0.4 reads stage 0 at 0.2, stage 1 at 0.1 and stage 2 at 0.05.
TEST (Oversampler, RoundTripStaysWithinPointEightDbUpToPointFortyTwo)
{
    // From the kernels' responses, finely: each kernel is met twice, at f / 2^stage of its rate.
    for (double f = 0.0; f <= 0.42; f += 0.0025)
    {
        double lossDb = 0.0;

        for (int s = 0; s < Oversampler::numStages; ++s)
            lossDb -= 2.0 * kernelResponseDb (s, f / (double) (2 << s));

        EXPECT_LE (std::abs (lossDb), 0.8) << f;
    }
}

// A step to 0.75 at sample 100. From sample 220 on, the output must be flat to 1e-15 and within 10
// ppm of 0.75.
TEST (Oversampler, DcComesBackUnchangedAfterTheLatency)
{
    std::vector<double> x (400, 0.0);
    std::fill (x.begin() + 100, x.end(), 0.75);
    const auto y = roundTrip (x);

    // Once the filters have run out the level is constant. It is the input level up to what the
    // stop bands leave of the images at the 2x, 4x and 8x Nyquist frequencies, which fold back
    // onto DC when decimating: a few parts per million.
    for (size_t i = 220; i < y.size(); ++i)
    {
        ASSERT_NEAR (y[i], y[219], 1.0e-15) << i;
        ASSERT_NEAR (y[i], 0.75, 0.75 * 1.0e-5) << i;
    }

    // The step arrives where the reported latency says: it first reaches the level 3 samples late.
    EXPECT_LT (y[100 + Oversampler::latencySamples - 1], 0.75);
    // latencySamples is the first offset at which the output reaches the step level.
    EXPECT_GE (y[100 + Oversampler::latencySamples], 0.75);

    // Its group delay at DC (centre of gravity of the increments) is the kernels' delays, twice,
    // less the 7/8 sample that keeping the later sample of each pair saves on the way down.
    double moment = 0.0;

    // Summing offset times increment and dividing by the total rise 0.75 gives the step response's
    // centre of gravity. The expected delay is 2·(0.974 + 0.453 + 0.189) − 0.875 = 2.357 base-rate
    // samples.
    for (size_t i = 100; i < y.size(); ++i)
        moment += (double) (i - 100) * (y[i] - y[i - 1]);

    const double delay = moment / 0.75;
    EXPECT_NEAR (delay, 2.0 * (0.974 + 0.453 + 0.189) - 0.875, 0.01);
}

TEST (Oversampler, ImpulsePeaksAtTheReportedLatency)
{
    std::vector<double> x (200, 0.0);
    x[50] = 1.0;
    const auto y = roundTrip (x);
    const auto peak = std::max_element (y.begin(), y.end()) - y.begin();
    // max_element returns the first maximum, so an equal later peak would not move the index.
    EXPECT_EQ (peak, 50 + Oversampler::latencySamples);
}

//==============================================================================
TEST (OversamplerKernels, LengthsUnityGainAndResponse)
{
    // Per stage: tap count, passband ripple bound, minimum stopband attenuation, and DC group
    // delay in base-rate samples.
    struct Figures
    {
        int length;
        double passToleranceDb, minStopDb, dcDelayBaseRate;
    };

    const Figures figures[] = {
        { 65, 0.3, 47.0, 0.974 },
        { 49, 0.3, 38.0, 0.453 },
        { 33, 1.2, 29.0, 0.189 },
    };

    for (int s = 0; s < Oversampler::numStages; ++s)
    {
        SCOPED_TRACE (s);
        const auto& fig = figures[s];
        const double* h = Oversampler::getKernel (s);
        ASSERT_NE (h, nullptr);
        ASSERT_EQ (Oversampler::getKernelLength (s), fig.length);

        double sum = 0.0, moment = 0.0;

        for (int n = 0; n < fig.length; ++n)
        {
            sum += h[n];
            moment += n * h[n];
        }

        // Exact equality: the taps, summed in index order, must give exactly 1.0.
        EXPECT_EQ (sum, 1.0);

        // Passband from 0 to 0.22 of the stage's rate. At 0.24 the response must lie between −11.5
        // and −14.5 dB, and from 0.25 to 0.5 it is checked at 2001 points.
        for (double f = 0.0; f <= 0.22; f += 0.001)
            EXPECT_LE (std::abs (kernelResponseDb (s, f)), fig.passToleranceDb) << f;

        const double at024 = kernelResponseDb (s, 0.24);
        EXPECT_LE (at024, -11.5);
        EXPECT_GE (at024, -14.5);

        double worstStop = -1000.0;

        for (int i = 0; i <= 2000; ++i)
            worstStop = std::max (worstStop, kernelResponseDb (s, 0.25 + 0.25 * i / 2000.0));

        EXPECT_LE (worstStop, -fig.minStopDb);

        // group delay at DC, in base-rate samples
        EXPECT_NEAR (moment / (double) (2 << s), fig.dcDelayBaseRate, 0.005);
    }

    // Stage indices out of range give a null kernel and a zero length.
    EXPECT_EQ (Oversampler::getKernel (3), nullptr);
    EXPECT_EQ (Oversampler::getKernelLength (-1), 0);
}
