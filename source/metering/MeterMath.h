#pragma once

#include <atomic>
#include <cmath>

/** Level conversions and the lock-free running maximum shared by every meter. */
namespace MeterMath
{
/** What a reading shows when nothing has been measured. */
inline constexpr float silenceDb = -140.0f;

/** The loudness offset, kept at its single-precision value so readings match the reference
    figures bit for bit (0.6909999847412109). */
inline constexpr double loudnessOffset = (double) 0.691f;

/** 20 log10 of a linear level, -140 at or below 1e-20. */
inline float gainToDb (double linear) noexcept
{
    return linear <= 1.0e-20 ? silenceDb : (float) (20.0 * std::log10 (linear));
}

/** Loudness of a mean square in LUFS, -140 at or below 1e-20. */
inline float meanSquareToLufs (double meanSquare) noexcept
{
    return meanSquare <= 1.0e-20 ? silenceDb : (float) (10.0 * std::log10 (meanSquare) - loudnessOffset);
}

/** Mean square of a loudness in LUFS, 0 at -140 or below. */
inline double lufsToMeanSquare (double lufs) noexcept
{
    return lufs <= (double) silenceDb ? 0.0 : std::pow (10.0, (lufs + loudnessOffset) / 10.0);
}

/** Raises a published maximum to value. The compare-and-swap retries only while value is still
    larger, so a reset stored by another thread between our load and our store is never
    overwritten by the stale maximum. */
inline void raiseMax (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);
    while (value > current
           && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

/** Largest |x| over numSamples samples of one channel. Eight running maxima side by side
    keep the compares independent, so the loop vectorises without fast-math (a single
    running maximum is one long dependency chain); the block is finite when it is metered. */
inline double channelPeak (const double* x, int numSamples) noexcept
{
    constexpr int lanes = 8;
    double partial[lanes] = {};
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
        for (int j = 0; j < lanes; ++j)
        {
            const double a = std::abs (x[i + j]);
            partial[j] = a > partial[j] ? a : partial[j];
        }

    double peak = 0.0;
    for (; i < numSamples; ++i)
        peak = std::abs (x[i]) > peak ? std::abs (x[i]) : peak;
    for (double p : partial)
        peak = p > peak ? p : peak;
    return peak;
}
}
