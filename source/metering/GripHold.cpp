/*
 * Tracks a held grip-reduction reading in dB. update jumps to any new block maximum at or above
 * the held value and restarts the half-second hold. It then counts the hold down by block lengths
 * and afterwards lowers the reading by 20 dB per second of samples past the hold, never below the
 * block's value or 0.
 */
#include "GripHold.h"

#include <algorithm>
#include <cassert>
#include <cmath>

void GripHold::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);
    holdLength = std::max (1, (int) std::lround (0.5 * sampleRate));
    fallPerSample = 20.0 / sampleRate;
    reset();
}

void GripHold::reset() noexcept
{
    held = 0.0;
    holdCounter = 0;
}

float GripHold::update (float gripBlockMaxDb, int numSamples) noexcept
{
    const double t = std::max ((double) gripBlockMaxDb, 0.0);

    if (t >= held)
    {
        held = t;
        holdCounter = holdLength;
    }
    else if (holdCounter >= numSamples)
    {
        holdCounter -= numSamples;
    }
    else
    {
        // The hold runs out inside this block: only the samples after it fall.
        held = std::max (t, held - (numSamples - holdCounter) * fallPerSample);
        held = std::max (held, 0.0);
        holdCounter = 0;
    }

    return (float) held;
}
