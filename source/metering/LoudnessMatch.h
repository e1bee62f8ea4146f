#pragma once

#include <atomic>

/** The equal-loudness match (MATCH): captured from the loudness difference between the raw input
    and the output, it turns the louder side down so that switching between processed and bypassed
    compares like with like. The difference d (input minus output integrated loudness) is
    soft-limited to 18 tanh (d / 18): a processed side louder by d is turned down by that much, a
    quieter one leaves the processed side alone and turns the bypassed side down instead.

    Every value is a single atomic word (relaxed: none of them orders other data), so any thread
    may capture, release and read. */
class LoudnessMatch
{
public:
    /** Captures from a difference (NaN when there is none: both gains then cleared, false) and
        keeps the short-term difference as the drift reference (0 unless both sides are above
        silence). */
    bool capture (float difference, float inputShortTermLufs, float outputShortTermLufs) noexcept;

    /** Match off: both gains and the drift reference back to 0. */
    void release() noexcept;

    /** Released, and marked failed for the editor to drop the switch. */
    void cancel() noexcept;

    /** Released, the failed mark cleared. */
    void reset() noexcept;

    /** The TRIM change a commit of this difference would make: min (18 tanh (d / 18), 0); NaN stays NaN. */
    static float commitDb (float difference) noexcept;

    float getProcessedGainDb() const noexcept { return processedGainDb.load (std::memory_order_relaxed); }
    float getBypassGainDb() const noexcept { return bypassGainDb.load (std::memory_order_relaxed); }
    float getDriftReferenceDb() const noexcept { return driftReferenceDb.load (std::memory_order_relaxed); }

    bool isFailed() const noexcept { return failed.load (std::memory_order_relaxed); }
    void raiseFailed() noexcept { failed.store (true, std::memory_order_relaxed); }
    void clearFailed() noexcept { failed.store (false, std::memory_order_relaxed); }

private:
    std::atomic<float> processedGainDb { 0.0f }, bypassGainDb { 0.0f }, driftReferenceDb { 0.0f };
    std::atomic<bool> failed { false };
};
