/*
 * Keeps the match gains and drift reference as relaxed atomics. capture turns a soft-limited
 * loudness difference into a cut for whichever side is louder, and commitDb computes the same
 * processed-side cut without storing it.
 */
#include "LoudnessMatch.h"

#include <algorithm>
#include <cmath>

#include "MeterMath.h"

namespace
{
float softLimited (float difference) noexcept
{
    // For example, d = 6 gives 18 tanh(1/3) ≈ 5.79 dB, and the result approaches but never reaches
    // ±18.
    return (float) (18.0 * std::tanh ((double) difference / 18.0));
}
}

bool LoudnessMatch::capture (float difference, float inputShortTermLufs, float outputShortTermLufs) noexcept
{
    if (! std::isfinite (difference))
    {
        processedGainDb.store (0.0f, std::memory_order_relaxed);
        bypassGainDb.store (0.0f, std::memory_order_relaxed);
        return false;
    }

    const float b = softLimited (difference);
    // For example, d = -6 (output louder) sets the processed gain to -5.79 dB and the bypass gain
    // to 0, while d = +6 sets the processed gain to 0 and the bypass gain to -5.79 dB.
    processedGainDb.store (std::min (b, 0.0f), std::memory_order_relaxed);
    bypassGainDb.store (std::min (-b, 0.0f), std::memory_order_relaxed);

    const bool bothAudible = inputShortTermLufs > MeterMath::silenceDb && outputShortTermLufs > MeterMath::silenceDb;
    driftReferenceDb.store (bothAudible ? inputShortTermLufs - outputShortTermLufs : 0.0f, std::memory_order_relaxed);
    return true;
}

void LoudnessMatch::release() noexcept
{
    processedGainDb.store (0.0f, std::memory_order_relaxed);
    bypassGainDb.store (0.0f, std::memory_order_relaxed);
    driftReferenceDb.store (0.0f, std::memory_order_relaxed);
}

void LoudnessMatch::cancel() noexcept
{
    release();
    raiseFailed();
}

void LoudnessMatch::reset() noexcept
{
    release();
    clearFailed();
}

float LoudnessMatch::commitDb (float difference) noexcept
{
    if (! std::isfinite (difference))
        return difference;

    return std::min (softLimited (difference), 0.0f);
}
