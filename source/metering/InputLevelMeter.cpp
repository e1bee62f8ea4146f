#include "InputLevelMeter.h"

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

void InputLevelMeter::process (const double* left, const double* right, int numSamples) noexcept
{
    const double* inputs[2] { left, right };

    for (int side = 0; side < 2; ++side)
    {
        const double* x = inputs[side];
        double l = level[side];
        for (int i = 0; i < numSamples; ++i)
            l += coefficient * (std::abs (x[i]) - l);
        level[side] = l;
    }
}

float InputLevelMeter::getLevelDb (int side) const noexcept
{
    const double l = level[side];
    if (l <= 1.0e-12)
        return -140.0f;
    return (float) std::max (-150.0, 20.0 * std::log10 (l));
}
