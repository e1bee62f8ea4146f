#pragma once

#include "dsp/FastMath.h"
#include "GripStage.h"
#include "Skyhook.h"

#include <vector>

/** The powers of the grip's release pole and of the follower's two one-poles over runs of 8
    samples, which the engine's closed-form runs multiply by. Made anew only when a pole changes. */
struct RunPowers
{
    static constexpr int runLength = 8;

    struct OnePole
    {
        double take = -1.0, keep1 = 0.0, keep2 = 0.0, keep4 = 0.0;
        double decay[runLength] {};   // keep^(k + 1)
        FastMath::TwoDoubles runDecay;   // keep^8, to twice double precision

        void make (double coefficient, double keep) noexcept;
    };

    double gripRelease = -1.0;   // the pole the grip powers were made for
    double gripDecay[runLength] {};   // release^(k + 1)
    FastMath::TwoDoubles gripRunDecay;   // release^8, to twice double precision
    OnePole followerRelease, followerAttack;

    void update (double gripReleasePole, double followerReleaseCoef, double followerReleaseKeep,
                 double followerAttackCoef, double followerAttackKeep) noexcept;
};

/** The loop that runs the grip recursion and the skyhook's follower over a block, in one form per
    instruction set (see dsp/InstructionSets.h): both read only the pre-grip envelope, so one loop
    lets their two recursions overlap.

    Runs of 8 samples in which both only release (the usual case: grip targets of 0, an envelope
    that stays under the follower) go 8 at a time in closed form: the grip reduction decays by
    release^k, and the follower is a one-pole over the run, summed as a prefix scan. Any other run,
    or a run whose follower turns out to attack, goes sample by sample. The forms round within a
    few units in the last place of each other. */
namespace GripAndFollowerRuns
{
/** (grip run, follower run, powers, grip targets in / reductions out, envelope, n). */
using Runner = void (*) (GripStage::Run&, Skyhook::FollowerRun&, const RunPowers&,
                         double*, const double*, int) noexcept;

struct Form
{
    const char* name;
    Runner run;
};

/** Every form this CPU runs, widest first ("avx512", "avx2", "baseline"). */
std::vector<Form> formsForThisCpu();
}
