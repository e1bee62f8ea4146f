#include "CeilingClipper.h"
#include "dsp/SimdVector.h"
#include "dsp/InstructionSets.h"

#include <algorithm>
#include <cmath>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
constexpr double silenceThreshold = 1.0e-20;
constexpr double levelFloorDb = -150.0;
constexpr double muteReductionDb = 100.0;

// Margin of the linear pre-check. 20 log10 |x| is accurate to a few ulp, far inside this, so
// a sample below (1 - margin) times the linear knee edge is certain to read below the knee in
// dB as well; samples closer to the edge take the exact dB path.
constexpr double linearMargin = 1.0e-12;

double clipSample (double x, double ceilingDb) noexcept
{
    const double level = std::max (20.0 * std::log10 (std::abs (x)), levelFloorDb);
    const double gr = CeilingClipper::reductionDb (level, ceilingDb);

    if (gr <= 0.0)
        return x;

    if (gr >= muteReductionDb)
        return 0.0;

    return x * std::pow (10.0, -gr / 20.0);
}
}

double CeilingClipper::reductionDb (double levelDb, double ceilingDb) noexcept
{
    const double halfKnee = 0.5 * kneeWidthDb;
    const double lowerEdge = ceilingDb - halfKnee;
    const double upperEdge = ceilingDb + halfKnee;
    const double inverseTwoKnee = kneeWidthDb > 0.0 ? 1.0 / (2.0 * kneeWidthDb) : 1.0;

    if (levelDb <= lowerEdge)
        return 0.0;

    if (levelDb >= upperEdge)
        return levelDb - ceilingDb;

    const double overshoot = levelDb - lowerEdge;
    return overshoot * overshoot * inverseTwoKnee;
}

OLVEX_VECTOR_CLONES
double CeilingClipper::process (double* const* channels, int numChannels, int numSamples, double ceilingDb) noexcept
{
    const double lowerEdgeDb = ceilingDb - 0.5 * kneeWidthDb;

    // Below the knee nothing happens, and that is where nearly every sample is: compare in the
    // linear domain and take the logarithm only near or above the knee. With a knee edge under
    // the -150 dB level floor the floor itself decides, so every audible sample goes the dB way.
    const double untouchedBelow = lowerEdgeDb >= levelFloorDb
                                      ? std::pow (10.0, lowerEdgeDb / 20.0) * (1.0 - linearMargin)
                                      : silenceThreshold;
    const double quickLimit = std::max (untouchedBelow, silenceThreshold);

    // Runs of 8 samples are told apart by their magnitudes, whose largest the meters want
    // anyway: a run wholly under the knee is left alone, any other goes sample by sample.
    double peak = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* samples = channels[ch];
        int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
        using namespace SimdVector;
        constexpr int lanes = 8;
        Vec8 largest {};

        // Runs of 8: a run wholly under the knee is left alone, any other goes sample by sample.
        auto clipRun = [&] (int at) OLVEX_INLINE_LAMBDA
        {
            const Vec8 magnitudes = SimdVector::abs (load<Vec8> (samples + at));

            if (! anyLane (magnitudes >= quickLimit))
                return magnitudes;

            for (int j = 0; j < lanes; ++j)
                if (std::abs (samples[at + j]) >= quickLimit)
                    samples[at + j] = clipSample (samples[at + j], ceilingDb);

            return SimdVector::abs (load<Vec8> (samples + at));
        };

        // Four runs are tested together first: most often all of them pass, and the test across
        // the lanes is then paid once per 32 samples.
        constexpr int wide = 4 * lanes;
        for (; i + wide <= numSamples; i += wide)
        {
            const Vec8 m = SimdVector::max (SimdVector::max (SimdVector::abs (load<Vec8> (samples + i)),
                                                             SimdVector::abs (load<Vec8> (samples + i + lanes))),
                                            SimdVector::max (SimdVector::abs (load<Vec8> (samples + i + 2 * lanes)),
                                                             SimdVector::abs (load<Vec8> (samples + i + 3 * lanes))));
            if (! anyLane (m >= quickLimit))
            {
                largest = SimdVector::max (largest, m);
                continue;
            }

            for (int at = i; at < i + wide; at += lanes)
                largest = SimdVector::max (largest, clipRun (at));
        }

        for (; i + lanes <= numSamples; i += lanes)
            largest = SimdVector::max (largest, clipRun (i));

        peak = std::max (peak, largestLane (largest));
#endif

        for (; i < numSamples; ++i)
        {
            if (std::abs (samples[i]) >= quickLimit)
                samples[i] = clipSample (samples[i], ceilingDb);

            peak = std::max (peak, std::abs (samples[i]));
        }
    }

    return peak;
}
