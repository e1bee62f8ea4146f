/*
 * Integrates the skyhook suspension one control tick at a time: velocity first, then position from
 * the new velocity, with the position held at zero or above. When the target is over 3 dB away, a
 * 50-tick linear slew replaces the spring. skyPrev and skyNow keep the last two positions for the
 * ramp between ticks.
 */
#include "SkyhookSuspension.h"

#include <algorithm>
#include <cmath>

void SkyhookSuspension::reset() noexcept
{
    skyX = skyV = 0.0f;
    slewing = false;
    slewStart = slewEnd = 0.0f;
    slewCount = 0;
    skyPrev = skyNow = 0.0f;
}

void SkyhookSuspension::setComposure (float c) noexcept
{
    // For c = 0.5: omega is 0.3 * 2π ≈ 1.885 rad/s, the damping 2 * 0.725 * 1.885 ≈ 2.73, and
    // targetGain 1.0.
    const float omega = (0.5f - 0.4f * c) * 6.2831855f;
    omegaSq = omega * omega;
    damping2ZetaOmega = 2.0f * (0.6f + 0.25f * c) * std::sqrt (omegaSq);
    targetGain = c + 0.5f;
}

void SkyhookSuspension::tick (double m, float h) noexcept
{
    skyPrev = skyNow;

    // The suspension keeps single-precision state; the mean arrives in double and the step is
    // taken in double before it is stored.
    skyV = (float) (skyV + dt * (omegaSq * (h - skyX) - damping2ZetaOmega * skyV + targetStiffness * targetGain * (m - skyX)) / mass);
    skyX += dt * skyV;

    if (skyX < 0.0f)
    {
        skyX = 0.0f;
        if (skyV < 0.0f)
            skyV = 0.0f;
    }

    // While a slew is running, new jumps are ignored until it finishes.
    if (! slewing && std::abs (m - skyX) > slewTriggerDb)
    {
        slewing = true;
        slewStart = skyX;
        slewEnd = (float) m;
        slewCount = 0;
    }

    if (slewing)
    {
        ++slewCount;
        const float fraction = std::min ((float) slewCount / (float) slewTicks, 1.0f);
        skyX = slewStart + (slewEnd - slewStart) * fraction;
        skyV = 0.0f;

        if (fraction >= 1.0f)
            slewing = false;
    }

    skyX = std::max (skyX, 0.0f);
    skyNow = skyX;
}
