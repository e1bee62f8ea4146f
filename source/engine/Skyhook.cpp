/*
 * Runs the skyhook's per-block work. prepare sizes the follower ring, the slope lags and the 1 ms
 * control period from the rate. Between beginFollowing and endFollowing, the caller's FollowerRun
 * writes one follower value per 8x sample into the ring. runControl then walks the block, ticking
 * the suspension each controlPeriod samples with slopes read from the ring at that sample, and
 * writes a linear ramp of reduction in dB between ticks. controlCounter carries the ramp position
 * across blocks, so ticks can fall anywhere inside a block.
 */
#include "Skyhook.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
int roundedCount (double value) noexcept
{
    return (int) std::round (value);   // half away from zero
}
}

void Skyhook::prepare (double sampleRate, int maximumBlockSize)
{
    assert (sampleRate > 0.0);
    assert (maximumBlockSize > 0);

    fs = sampleRate;
    fs8 = 8.0 * sampleRate;
    followerAttack = 1.0 - std::exp (-1.0 / (0.0001 * fs8));
    followerRelease = 1.0 - std::exp (-1.0 / (0.005 * fs8));

    // At 48 kHz, fs8 is 384000: lagShort is round(19.2) = 19 and lagLong is 1920; the max calls
    // keep lagShort at least 1 and lagLong above it.
    lagShort = std::max (1, roundedCount (0.00005 * fs8));
    lagLong = std::max (lagShort + 1, roundedCount (0.005 * fs8));

    const size_t needed = (size_t) lagLong + 8 * (size_t) maximumBlockSize;
    // The smallest power of two strictly above needed, so mask = size - 1 wraps indices; for
    // example, 1920 + 8 * 512 = 6016 gives 8192.
    size_t size = 1;
    while (size <= needed)
        size <<= 1;
    ring.assign (size, 0.0);
    mask = (unsigned) size - 1;

    // One millisecond of base samples, in 8x samples: 48 kHz gives 8 * 48 = 384.
    controlPeriod = 8 * std::max (1, roundedCount (fs / 1000.0));
    rampFraction.resize ((size_t) controlPeriod + 1);
    for (int k = 0; k <= controlPeriod; ++k)
        rampFraction[(size_t) k] = (double) k / controlPeriod;

    reset();
}

void Skyhook::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0);
    blockStart = writeIndex = 0;
    follower = 0.0;
    slopeShort = slopeLong = 0.0;
    controlCounter = 0;
    wobblePhase = 0.0;
    suspension.reset();
}

void Skyhook::setCharacter (float composure, float energy) noexcept
{
    suspension.setComposure (composure);
    wobbleAmp = 0.05f + 0.45f * energy;
    wobbleDepth = 0.3f * energy;
}

Skyhook::FollowerRun Skyhook::beginFollowing() noexcept
{
    return { follower, followerAttack, followerRelease, 1.0 - followerAttack, 1.0 - followerRelease, ring.data(), mask, writeIndex };
}

void Skyhook::endFollowing (FollowerRun run) noexcept
{
    follower = run.follower;
    // blockStart becomes the ring index of this block's first 8x sample, which runControl adds its
    // sample offsets to, so endFollowing must come before runControl.
    blockStart = writeIndex;
    writeIndex = run.index;
}

double Skyhook::levelOf (double f) noexcept
{
    return f <= 1.0e-12 ? -140.0 : std::max (-140.0, 20.0 * std::log10 (f));
}

void Skyhook::updateSlopes (unsigned newest) noexcept
{
    const double level = levelOf (ring[newest & mask]);
    // Unsigned subtraction wraps and the mask folds it back into the ring. Slopes are in dB/s: a 6
    // dB rise over lagLong 1920 at fs8 384000 gives 6 * 384000 / 1920 = 1200.
    slopeShort = (level - levelOf (ring[(newest - (unsigned) lagShort) & mask])) * fs8 / lagShort;
    slopeLong = (level - levelOf (ring[(newest - (unsigned) lagLong) & mask])) * fs8 / lagLong;
}

void Skyhook::controlTick (const BlockInputs& in) noexcept
{
    double m = 0.0;

    if (! in.silent)
    {
        // Only rising slopes count, weighted 0.5 short plus 0.3 long per 1000 dB/s, capped at 6,
        // scaled by Foresight and capped at 2 dB. With slopes 4000 and 1200 and Foresight 0.5,
        // this gives 0.5 * 2.36 = 1.18 dB.
        const double f = in.foresight == 0.0
                             ? 0.0
                             : std::min (2.0, in.foresight * std::min (6.0, (0.5 * std::max (slopeShort, 0.0) + 0.3 * std::max (slopeLong, 0.0)) / 1000.0));

        // Advances by one tick in seconds at the current base rate, so the three sines run at
        // 0.11, 0.17 and 0.23 Hz.
        wobblePhase += controlPeriod / (8.0 * in.currentSampleRate);
        const double theta = 6.283185307179586 * wobblePhase;
        const double wobble = wobbleAmp * (wobbleDepth / 0.3)
                              * (std::sin (0.11 * theta) + std::sin (0.17 * theta) + std::sin (0.23 * theta)) / 3.0;

        m = std::max (0.0, (float) (wobble + std::max (in.skyLevel - in.ceilingDb, 0.0f)) + f);
    }

    // When silent, m stays 0 but the suspension still ticks, so it keeps settling.
    suspension.tick (m, in.gripBlockMax);
}

void Skyhook::writeRamp (double* out, int counter, int length, Reduction::Summary& summary) const noexcept
{
    // s = skyPrev + (counter / controlPeriod) * (skyNow - skyPrev), the difference taken in
    // single precision like the suspension itself.
    const double from = suspension.getPrevious();
    const double change = suspension.getNow() - suspension.getPrevious();
    const double* fraction = rampFraction.data() + counter;

    // s moves monotonically along the ramp, so its ends tell which rules the samples between obey.
    const double first = from + fraction[0] * change;
    const double last = from + fraction[length - 1] * change;
    const double low = std::min (first, last), high = std::max (first, last);

    // The negated test also sends a NaN to no reduction.
    if (! (high > Reduction::applyThresholdDb))
    {
        std::fill (out, out + length, 0.0);
        return;
    }

    summary.reduces = true;

    // The whole segment lies strictly between the thresholds, so the ramp is copied without
    // per-sample checks.
    if (low > Reduction::applyThresholdDb && high < Reduction::muteThresholdDb)
    {
        for (int j = 0; j < length; ++j)
            out[j] = from + fraction[j] * change;
        return;
    }

    for (int j = 0; j < length; ++j)
    {
        const double s = from + fraction[j] * change;
        const bool mute = s >= Reduction::muteThresholdDb;
        out[j] = s > Reduction::applyThresholdDb ? (mute ? Reduction::mutedDb : s) : 0.0;
        summary.mutes = summary.mutes || mute;
    }
}

Reduction::Summary Skyhook::runControl (double* reductionDb, int n, const BlockInputs& in) noexcept
{
    Reduction::Summary summary;
    if (n < 1)
        return summary;

    int counter = controlCounter;

    for (int i = 0; i < n;)
    {
        // A tick falls at this sample, and the slopes are read from the ring where it sits in the
        // block.
        if (counter >= controlPeriod)
        {
            updateSlopes (blockStart + (unsigned) i);
            controlTick (in);
            counter = 0;
        }

        // The segment runs to the next tick or to the block's end, whichever comes first.
        const int length = std::min (n - i, controlPeriod - counter);
        writeRamp (reductionDb + i, counter, length, summary);
        i += length;
        counter += length;
    }

    controlCounter = counter;
    // The slopes are left at the block's last sample for readers between blocks.
    updateSlopes (blockStart + (unsigned) n - 1);
    return summary;
}
