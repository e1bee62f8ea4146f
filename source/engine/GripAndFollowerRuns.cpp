#include "GripAndFollowerRuns.h"

#include "dsp/InstructionSets.h"
#include "dsp/SimdVector.h"

#include <algorithm>
#include <cmath>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
#if OLVEX_VECTOR_EXTENSIONS
/** A one-pole's run of 8 in registers: s[k] = sum over j <= k of keep^(k - j) take e[j], as a
    prefix scan in three steps, and the powers that carry the starting value. */
struct OnePoleRun
{
    double take, keep1, keep2, keep4;
    SimdVector::Vec8 decay;   // keep^(k + 1)
    const FastMath::TwoDoubles& runDecay;   // keep^8

    explicit OnePoleRun (const RunPowers::OnePole& p) noexcept
        :
        take (p.take),
        keep1 (p.keep1),
        keep2 (p.keep2),
        keep4 (p.keep4),
        decay (SimdVector::load<SimdVector::Vec8> (p.decay)),
        runDecay (p.runDecay)
    {
    }

    OLVEX_ALWAYS_INLINE SimdVector::Vec8 inputPart (const SimdVector::Vec8& e) const noexcept
    {
        using SimdVector::Vec8;
        const Vec8 none {};
        Vec8 s = e * take;
        s += keep1 * OLVEX_SHUFFLE (none, s, Mask8, 0, 8, 9, 10, 11, 12, 13, 14);
        s += keep2 * OLVEX_SHUFFLE (none, s, Mask8, 0, 1, 8, 9, 10, 11, 12, 13);
        s += keep4 * OLVEX_SHUFFLE (none, s, Mask8, 0, 1, 2, 3, 8, 9, 10, 11);
        return s;
    }
};
#endif

#if OLVEX_VECTOR_EXTENSIONS
/** Tests across the 8 lanes of two vectors, by an OR across the lanes (any instruction set). */
struct PortableLaneTests
{
    OLVEX_ALWAYS_INLINE static bool anyNonZero (const SimdVector::Vec8& a) noexcept { return SimdVector::anyLane (a != SimdVector::Vec8 {}); }
    OLVEX_ALWAYS_INLINE static bool anyGreater (const SimdVector::Vec8& a, const SimdVector::Vec8& b) noexcept { return SimdVector::anyLane (a > b); }
    OLVEX_ALWAYS_INLINE static bool anyLessOrEqual (const SimdVector::Vec8& a, const SimdVector::Vec8& b) noexcept { return SimdVector::anyLane (a <= b); }
};
using BaselineLaneTests = PortableLaneTests;

#if OLVEX_X86_DISPATCH
/** The same by AVX-512 compares into a mask register: no shuffles before the branch. These are
    built for AVX-512 themselves (a forced inline would fail before the AVX-512 form takes in the
    loop that calls them), so their one caller, the AVX-512 form, passes the vectors the same way. */
struct Avx512LaneTests
{
    __attribute__ ((target ("avx512f"))) static bool anyNonZero (SimdVector::Vec8 a) noexcept
    {
        return _mm512_cmp_pd_mask ((__m512d) a, _mm512_setzero_pd(), _CMP_NEQ_OQ) != 0;
    }
    __attribute__ ((target ("avx512f"))) static bool anyGreater (SimdVector::Vec8 a, SimdVector::Vec8 b) noexcept
    {
        return _mm512_cmp_pd_mask ((__m512d) a, (__m512d) b, _CMP_GT_OQ) != 0;
    }
    __attribute__ ((target ("avx512f"))) static bool anyLessOrEqual (SimdVector::Vec8 a, SimdVector::Vec8 b) noexcept
    {
        return _mm512_cmp_pd_mask ((__m512d) a, (__m512d) b, _CMP_LE_OQ) != 0;
    }
};
#endif
#else
struct BaselineLaneTests
{
};   // the run loop is plain without vector types
#endif

#if OLVEX_VECTOR_EXTENSIONS
/** The value before each sample of a run: the run's start before the first. */
OLVEX_ALWAYS_INLINE SimdVector::Vec8 valuesBefore (const SimdVector::Vec8& start, const SimdVector::Vec8& values) noexcept
{
    return OLVEX_SHUFFLE (start, values, Mask8, 0, 8, 9, 10, 11, 12, 13, 14);
}

/** Takes a closed-form run of the follower: its 8 values into the ring, the last as the new state. */
OLVEX_ALWAYS_INLINE void acceptRun (Skyhook::FollowerRun& follower, const OnePoleRun& run,
                                    const SimdVector::Vec8& s, const SimdVector::Vec8& values, double f0) noexcept
{
    constexpr int lanes = 8;
    SimdVector::store<SimdVector::Vec8> (follower.ring + follower.index, values);
    follower.follower = s[lanes - 1] + run.runDecay.times (f0);
    follower.index = (follower.index + (unsigned) lanes) & follower.mask;
}
#endif

template <typename LaneTests>
OLVEX_ALWAYS_INLINE void runGripAndFollowerWith (GripStage::Run& gripRun, Skyhook::FollowerRun& followerRun, const RunPowers& powers,
                                                 double* gripOut, const double* envelope, int n) noexcept
{
    auto grip = gripRun;
    auto follower = followerRun;
    int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
    using namespace SimdVector;
    constexpr int lanes = 8;

    const Vec8 gripDecay = load<Vec8> (powers.gripDecay);
    const auto& gripRunDecay = powers.gripRunDecay;
    const OnePoleRun releaseRun (powers.followerRelease);
    const OnePoleRun attackRun (powers.followerAttack);
    const Vec8 zero {};

    // Samples by sample only where the ring of the follower would wrap inside a run.
    const bool ringAligned = (follower.index % lanes) == 0 && follower.mask + 1 >= (unsigned) lanes;

    for (; ringAligned && i + lanes <= n; i += lanes)
    {
        const Vec8 targets = load<Vec8> (gripOut + i);

        if (! LaneTests::anyNonZero (targets))
        {
            const Vec8 gr = gripDecay * grip.gr;
            grip.gr = gripRunDecay.times (grip.gr);

            // The reduction falls through the run: its first sample is the largest.
            Vec8 out = gr > Reduction::applyThresholdDb ? gr : zero;
            if (gr[0] > Reduction::applyThresholdDb)
            {
                grip.largest = std::max (grip.largest, gr[0]);
                if (gr[0] >= Reduction::muteThresholdDb)
                {
                    grip.mutes = true;
                    out = gr >= Reduction::muteThresholdDb ? splat<Vec8> (Reduction::mutedDb) : out;
                }
            }
            store<Vec8> (gripOut + i, out);
        }
        else
        {
            for (int k = 0; k < lanes; ++k)
                gripOut[i + k] = grip.step (gripOut[i + k]);
        }

        // The follower: f[k] = s[k] + keep^(k + 1) f0 if it releases (or attacks) throughout,
        // which holds when every sample is at most (or above) the value before it.
        const Vec8 e = load<Vec8> (envelope + i);
        const double f0 = follower.follower;
        const Vec8 start = splat<Vec8> (f0);

        const Vec8 released = releaseRun.inputPart (e);
        const Vec8 releasedValues = released + releaseRun.decay * f0;

        if (! LaneTests::anyGreater (e, valuesBefore (start, releasedValues)))
        {
            acceptRun (follower, releaseRun, released, releasedValues, f0);
            continue;
        }

        const Vec8 attacked = attackRun.inputPart (e);
        const Vec8 attackedValues = attacked + attackRun.decay * f0;

        if (! LaneTests::anyLessOrEqual (e, valuesBefore (start, attackedValues)))
        {
            acceptRun (follower, attackRun, attacked, attackedValues, f0);
            continue;
        }

        for (int k = 0; k < lanes; ++k)
            follower.step (envelope[i + k]);
    }
#endif

    for (; i < n; ++i)
    {
        gripOut[i] = grip.step (gripOut[i]);
        follower.step (envelope[i]);
    }

    gripRun = grip;
    followerRun = follower;
}

// The run loop built per instruction set.
void runGripAndFollowerBaseline (GripStage::Run& g, Skyhook::FollowerRun& f, const RunPowers& p,
                                 double* gripOut, const double* envelope, int n) noexcept
{
    runGripAndFollowerWith<BaselineLaneTests> (g, f, p, gripOut, envelope, n);
}

#if OLVEX_X86_DISPATCH
__attribute__ ((target ("avx2,fma"))) void runGripAndFollowerAvx2 (GripStage::Run& g, Skyhook::FollowerRun& f, const RunPowers& p,
                                                                   double* gripOut, const double* envelope, int n) noexcept
{
    runGripAndFollowerWith<PortableLaneTests> (g, f, p, gripOut, envelope, n);
}

__attribute__ ((target ("avx512f,fma"))) void runGripAndFollowerAvx512 (GripStage::Run& g, Skyhook::FollowerRun& f, const RunPowers& p,
                                                                        double* gripOut, const double* envelope, int n) noexcept
{
    runGripAndFollowerWith<Avx512LaneTests> (g, f, p, gripOut, envelope, n);
}
#endif
}

void RunPowers::OnePole::make (double coefficient, double keep) noexcept
{
    take = coefficient;
    keep1 = keep;
    keep2 = keep * keep;
    keep4 = keep2 * keep2;
    for (int k = 0; k < runLength; ++k)
        decay[k] = std::pow (keep, k + 1);
    runDecay = FastMath::powerAsTwoDoubles (keep, runLength);
}

void RunPowers::update (double gripReleasePole, double followerReleaseCoef, double followerReleaseKeep,
                        double followerAttackCoef, double followerAttackKeep) noexcept
{
    if (gripReleasePole != gripRelease)
    {
        gripRelease = gripReleasePole;
        for (int k = 0; k < runLength; ++k)
            gripDecay[k] = std::pow (gripReleasePole, k + 1);
        gripRunDecay = FastMath::powerAsTwoDoubles (gripReleasePole, runLength);
    }

    if (followerReleaseCoef != followerRelease.take || followerAttackCoef != followerAttack.take)
    {
        followerRelease.make (followerReleaseCoef, followerReleaseKeep);
        followerAttack.make (followerAttackCoef, followerAttackKeep);
    }
}

std::vector<GripAndFollowerRuns::Form> GripAndFollowerRuns::formsForThisCpu()
{
    std::vector<Form> forms;

#if OLVEX_X86_DISPATCH
    if (SimdVector::cpuRunsAvx512())
        forms.push_back ({ "avx512", runGripAndFollowerAvx512 });

    if (SimdVector::cpuRunsAvx2())
        forms.push_back ({ "avx2", runGripAndFollowerAvx2 });
#endif

    forms.push_back ({ "baseline", runGripAndFollowerBaseline });
    return forms;
}
