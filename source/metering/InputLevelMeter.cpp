#include "InputLevelMeter.h"

#include "engine/VectorClones.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void InputLevelMeter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);
    coefficient = 1.0 - std::exp (-1.0 / (0.3 * sampleRate));
    reset();
}

void InputLevelMeter::reset() noexcept
{
    level[0] = level[1] = 0.0;
}

OLVEX_VECTOR_CLONES
void InputLevelMeter::process (const double* left, const double* right, int numSamples) noexcept
{
    // l + c (|x| - l), arranged as l (1 - c) + c |x|, both sides in one loop so their
    // recursions overlap.
    const double c = coefficient, keep = 1.0 - coefficient;
    double l0 = level[0], l1 = level[1];

    for (int i = 0; i < numSamples; ++i)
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
