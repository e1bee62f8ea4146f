#pragma once

#include "Reduction.h"

#include <algorithm>
#include <cmath>

/** The grip stage: an instantaneous soft-knee peak catcher at 8x, linked over its channel set.

    Per 8x sample it turns the set's peak level into a target reduction (nothing below the knee,
    level - T above it, a quadratic in between), follows it with a 0.01 ms attack and a 50 to 5 ms
    release (Grip), and hands back the reduction to apply. It does not touch audio itself: the
    engine multiplies the reduction into the channels together with the skyhook's.

    The per-sample work is a Run, a copy of the state the caller's loop keeps in registers:
        grip.computeTargets (peak, t, n);          // vectorised, no recursion
        auto run = grip.beginRun();
        for (...) out[i] = run.step (t[i]);       // the recursion
        grip.endRun (run); */
class GripStage
{
public:
    struct Run
    {
        double gr, attack, release;
        double attackTake, releaseTake;   // 1 - attack, 1 - release
        double largest = 0.0;
        bool mutes = false;

        /** Advances toward a target from computeTargets(); returns the reduction to apply in dB
            (0 where none, Reduction::mutedDb where the sample is muted). */
        double step (double targetDb) noexcept
        {
            // gr + (target - gr)(1 - pole), arranged as gr pole + target (1 - pole) so the
            // recursion waits on one multiply-add. gr and the target are never negative, so the
            // new value lies between them and the clamp at 0 can never act. Below the knee
            // (target 0, the usual case) this is the release step alone.
            if (targetDb == 0.0)
                gr *= release;
            else if (targetDb > gr)
                gr = gr * attack + targetDb * attackTake;
            else
                gr = gr * release + targetDb * releaseTake;

            if (! (gr > Reduction::applyThresholdDb))
                return 0.0;

            largest = std::max (largest, gr);
            if (gr >= Reduction::muteThresholdDb)
            {
                mutes = true;
                return Reduction::mutedDb;
            }
            return gr;
        }
    };

    void prepare (double oversampledRate);
    void reset() noexcept;

    /** Block parameters: ceiling C in dB, grip g in [0, 1]. */
    void setParameters (double ceilingDb, double grip) noexcept;

    /** The target reduction in dB for each of n 8x samples of linked peak |x|. */
    void computeTargets (const double* peak, double* targets, int n) const noexcept;

    Run beginRun() const noexcept;
    /** Takes the run's state back; returns what its samples ask of the gain application. */
    Reduction::Summary endRun (Run run) noexcept;

    /** The largest applied reduction since clearBlockMax(). */
    float getBlockMax() const noexcept { return blockMax; }
    void clearBlockMax() noexcept { blockMax = 0.0f; }

    double getReduction() const noexcept { return gripGr; }
    double getThreshold() const noexcept { return threshold; }
    double getKneeWidth() const noexcept { return knee; }
    double getReleasePole() const noexcept { return releasePole; }
    double getAttackPole() const noexcept { return attackPole; }

    /** The static curve: target reduction in dB for a level in dB. */
    static double targetReduction (double levelDb, double thresholdDb, double kneeDb) noexcept
    {
        const double kneeStart = thresholdDb - kneeDb / 2.0;

        if (levelDb <= kneeStart)
            return 0.0;

        if (levelDb >= thresholdDb + kneeDb / 2.0)
            return levelDb - thresholdDb;

        const double d = levelDb - kneeStart;
        return d * d / (2.0 * kneeDb);
    }

private:
    double fs8 = 0.0;
    double attackPole = 0.0, releasePole = 0.0;
    double threshold = 0.0, knee = 0.0;
    double kneeStartLinear = 0.0;   // peaks at or below this are under the knee
    double gripGr = 0.0;
    float blockMax = 0.0f;
};
