#include "InputLevelMeter.h"

#include "dsp/SimdVector.h"
#include "dsp/InstructionSets.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

void InputLevelMeter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);
    coefficient = 1.0 - std::exp (-1.0 / (0.3 * sampleRate));

    const double keep = 1.0 - coefficient;
    for (int j = 0; j < runLength; ++j)
        runWeights[j] = coefficient * std::pow (keep, runLength - 1 - j);
    runDecay = std::pow (keep, runLength);

    reset();
}

void InputLevelMeter::reset() noexcept
{
    level[0] = level[1] = 0.0;
}

OLVEX_VECTOR_CLONES
void InputLevelMeter::process (const double* left, const double* right, int numSamples) noexcept
{
    const double c = coefficient, keep = 1.0 - coefficient;
    double l0 = level[0], l1 = level[1];
    int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
    using namespace SimdVector;

    if (numSamples >= runLength)
    {
        // Each lane gathers its samples' weighted magnitudes, decaying run by run; the starting
        // levels decay by keep^8 per run alongside.
        const Vec8 weights = load<Vec8> (runWeights);
        Vec8 gathered0 {}, gathered1 {};
        double decayed = 1.0;

        for (; i + runLength <= numSamples; i += runLength)
        {
            gathered0 = gathered0 * runDecay + weights * SimdVector::abs (load<Vec8> (left + i));
            gathered1 = gathered1 * runDecay + weights * SimdVector::abs (load<Vec8> (right + i));
            decayed *= runDecay;
        }

        double sum0 = 0.0, sum1 = 0.0;
        for (int j = 0; j < runLength; ++j)
        {
            sum0 += gathered0[j];
            sum1 += gathered1[j];
        }

        l0 = l0 * decayed + sum0;
        l1 = l1 * decayed + sum1;
    }
#endif

    // l + c (|x| - l), arranged as l (1 - c) + c |x|.
    for (; i < numSamples; ++i)
    {
        l0 = l0 * keep + c * std::abs (left[i]);
        l1 = l1 * keep + c * std::abs (right[i]);
    }

    level[0] = l0;
    level[1] = l1;
}

float InputLevelMeter::getLevelDb (int side) const noexcept
{
    const double l = level[side];
    if (l <= 1.0e-12)
        return -140.0f;
    return (float) std::max (-150.0, 20.0 * std::log10 (l));
}
