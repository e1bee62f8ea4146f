#pragma once

/** How the grip and skyhook stages hand their per-sample gain reduction to the engine, which
    turns the dB values into gains and multiplies them into the channels in one pass. */
namespace Reduction
{
/** Reductions of this many dB or less are not applied. */
constexpr double applyThresholdDb = 0.001;
/** Reductions of this many dB or more mute the sample. */
constexpr double muteThresholdDb = 100.0;
/** What a stage writes for a sample it mutes: far above any real sum (each stage stays
    under 100 dB), and still a finite gain for the vectorised conversion before the mute. */
constexpr double mutedDb = 1000.0;

/** What a stage's block asks of the gain application. */
struct Summary
{
    bool reduces = false;   // some sample carries a reduction
    bool mutes = false;   // some sample is muted
};
}
