#include "StabilizerEngine.h"

#include "dsp/DecibelGain.h"
#include "dsp/FastMath.h"
#include "GainApplication.h"
#include "dsp/SimdVector.h"
#include "dsp/VectorClones.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int oversampling = 8;

double clamp01 (double v) noexcept { return std::clamp (v, 0.0, 1.0); }

#if OLVEX_VECTOR_EXTENSIONS
/** A one-pole's run of 8 in registers: s[k] = sum over j <= k of keep^(k - j) take e[j], as a
    prefix scan in three steps, and the powers that carry the starting value. */
struct OnePoleRun
{
    double take, keep1, keep2, keep4;
    SimdVector::Vec8 decay;                // keep^(k + 1)
    const FastMath::TwoDoubles& runDecay;  // keep^8

    explicit OnePoleRun (const RunPowers::OnePole& p) noexcept
        : take (p.take), keep1 (p.keep1), keep2 (p.keep2), keep4 (p.keep4),
          decay (SimdVector::load<SimdVector::Vec8> (p.decay)), runDecay (p.runDecay) {}

    OLVEX_ALWAYS_INLINE SimdVector::Vec8 inputPart (SimdVector::Vec8 e) const noexcept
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

/** The grip recursion and the skyhook's follower over a block: both read only the pre-grip
    envelope, so one loop lets their two recursions overlap. Built for the wider instruction sets
    too, where each recursion step is one fused multiply-add.

    Runs of 8 samples in which both only release (the usual case: grip targets of 0, an envelope
    that stays under the follower) are done 8 at a time in closed form: the grip reduction decays
    by release^k, and the follower is a one-pole over the run, summed as a prefix scan. Any other
    run, or a run whose follower turns out to attack, goes sample by sample. Both forms round
    within a few units in the last place of each other. */
#if OLVEX_VECTOR_EXTENSIONS
/** Tests across the 8 lanes of two vectors, by an OR across the lanes (any instruction set). */
struct PortableLaneTests
{
    static bool anyNonZero (SimdVector::Vec8 a) noexcept                   { return SimdVector::anyLane (a != SimdVector::Vec8 {}); }
    static bool anyGreater (SimdVector::Vec8 a, SimdVector::Vec8 b) noexcept     { return SimdVector::anyLane (a > b); }
    static bool anyLessOrEqual (SimdVector::Vec8 a, SimdVector::Vec8 b) noexcept { return SimdVector::anyLane (a <= b); }
};
using BaselineLaneTests = PortableLaneTests;

 #if OLVEX_X86_DISPATCH
/** The same by AVX-512 compares into a mask register: no shuffles before the branch. */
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
struct BaselineLaneTests {};   // the run loop is plain without vector types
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

        auto previous = [&] (Vec8 values) { return OLVEX_SHUFFLE (start, values, Mask8, 0, 8, 9, 10, 11, 12, 13, 14); };
        auto accept = [&] (const OnePoleRun& run, Vec8 s, Vec8 values)
        {
            store<Vec8> (follower.ring + follower.index, values);
            follower.follower = s[lanes - 1] + run.runDecay.times (f0);
            follower.index = (follower.index + (unsigned) lanes) & follower.mask;
        };

        const Vec8 released = releaseRun.inputPart (e);
        const Vec8 releasedValues = released + releaseRun.decay * f0;

        if (! LaneTests::anyGreater (e, previous (releasedValues)))
        {
            accept (releaseRun, released, releasedValues);
            continue;
        }

        const Vec8 attacked = attackRun.inputPart (e);
        const Vec8 attackedValues = attacked + attackRun.decay * f0;

        if (! LaneTests::anyLessOrEqual (e, previous (attackedValues)))
        {
            accept (attackRun, attacked, attackedValues);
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
using GripAndFollowerRunner = StabilizerEngine::GripAndFollowerRunner;

void runGripAndFollowerBaseline (GripStage::Run& g, Skyhook::FollowerRun& f, const RunPowers& p,
                                 double* gripOut, const double* envelope, int n) noexcept
{
    runGripAndFollowerWith<BaselineLaneTests> (g, f, p, gripOut, envelope, n);
}

#if OLVEX_X86_DISPATCH
__attribute__ ((target ("avx2,fma")))
void runGripAndFollowerAvx2 (GripStage::Run& g, Skyhook::FollowerRun& f, const RunPowers& p,
                             double* gripOut, const double* envelope, int n) noexcept
{
    runGripAndFollowerWith<PortableLaneTests> (g, f, p, gripOut, envelope, n);
}

__attribute__ ((target ("avx512f,fma")))
void runGripAndFollowerAvx512 (GripStage::Run& g, Skyhook::FollowerRun& f, const RunPowers& p,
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

std::vector<StabilizerEngine::RecursionForm> StabilizerEngine::recursionFormsForThisCpu()
{
    std::vector<RecursionForm> forms;

   #if OLVEX_X86_DISPATCH
    if (SimdVector::cpuRunsAvx512())
        forms.push_back ({ "avx512", runGripAndFollowerAvx512 });

    if (SimdVector::cpuRunsAvx2())
        forms.push_back ({ "avx2", runGripAndFollowerAvx2 });
   #endif

    forms.push_back ({ "baseline", runGripAndFollowerBaseline });
    return forms;
}

void StabilizerEngine::prepare (double sampleRate, int maximumBlockSize, int numChannels, const std::vector<int>& mains)
{
    assert (sampleRate > 0.0);
    assert (maximumBlockSize > 0);
    assert (numChannels >= 0);

    fs = sampleRate;
    maxBlock = maximumBlockSize;
    runGripAndFollower = recursionFormsForThisCpu().front().run;
    gripActiveReload = std::max (1, (int) std::round (0.08 * fs));

    mainChannels = mains;
    gripSetSize = std::min ((int) mainChannels.size(), maxGripChannels);

    skyReference.prepare (fs, (int) mainChannels.size());
    grip.prepare (oversampling * fs);
    skyhook.prepare (fs, maximumBlockSize);

    const auto n8 = (size_t) maximumBlockSize * oversampling;
    envelope.assign (n8, 0.0);
    gripPeak.assign (n8, 0.0);
    gripReduction.assign (n8, 0.0);
    skyReduction.assign (n8, 0.0);
    gains.assign ((size_t) std::min ((int) n8, reductionChunk), 1.0);

    reset();
}

void StabilizerEngine::reset() noexcept
{
    pendingSkyTau.store (noRequest);
    skyReference.reset();
    grip.reset();
    skyhook.reset();
    gripActiveHold = 0;
    readings = {};
}

void StabilizerEngine::setSkyTau (double seconds) noexcept
{
    // A NaN fails the audio thread's range test and is dropped there.
    pendingSkyTau.store (std::clamp (seconds, 0.3, SkyReference::maximumTau));
}

void StabilizerEngine::beginBlock (const Controls& c) noexcept
{
    const double requested = pendingSkyTau.exchange (noRequest);
    if (requested >= 0.0)
        skyReference.setSkyTau (requested);

    controls = c;
    gripAmount = c.grip / 100.0;
    composure = clamp01 (c.composure / 100.0);
    energy = clamp01 (c.energy / 100.0);
    foresight = clamp01 (c.foresight / 100.0);

    grip.setParameters ((double) c.ceilingDb, gripAmount);
}

void StabilizerEngine::applyGain (double* const* channels, int numChannels, int n) noexcept
{
    DecibelGain::apply (channels, numChannels, n, controls.gainDb);
}

void StabilizerEngine::updateSkyReference (const double* const* channels, int numChannels, int n) noexcept
{
    skyReference.adaptSmoothingTime (skyhook.getSlopeLong(), foresight);
    skyReference.process (channels, numChannels, mainChannels.data(), (int) mainChannels.size(), n);
}

void StabilizerEngine::processOversampled (double* const* channels, int numChannels, int n, double currentSampleRate) noexcept
{
    const int n8 = n * oversampling;
    assert (n <= maxBlock);
    const auto numMain = (int) mainChannels.size();

    // The linked pre-grip envelope: the skyhook follows it, the grip measures it.
    GainApplication::linkedPeak (channels, numChannels, mainChannels.data(), numMain, envelope.data(), n8);

    const double* gripInput = envelope.data();
    if (gripSetSize < numMain)
    {
        GainApplication::linkedPeak (channels, numChannels, mainChannels.data(), gripSetSize, gripPeak.data(), n8);
        gripInput = gripPeak.data();
    }

    // Grip, with the skyhook's peak follower alongside: both read only the pre-grip envelope,
    // so one loop lets their two recursions overlap. Neither touches the audio: the reductions
    // of both stages are multiplied in together below.
    {
        double* gripOut = gripReduction.data();
        const double* env = envelope.data();

        // The targets first, vectorised; the recursive loop then carries no calls.
        grip.computeTargets (gripInput, gripOut, n8);

        auto gripRun = grip.beginRun();
        auto followerRun = skyhook.beginFollowing();
        runPowers.update (gripRun.release, followerRun.release, followerRun.releaseKeep,
                          followerRun.attack, followerRun.attackKeep);
        runGripAndFollower (gripRun, followerRun, runPowers, gripOut, env, n8);

        gripSummary = grip.endRun (gripRun);
        skyhook.endFollowing (followerRun);
    }

    // The skyhook's control ticks, driven by the whole block's grip maximum.
    skyhook.setCharacter ((float) composure, (float) energy);

    Skyhook::BlockInputs in;
    in.skyLevel = skyReference.getLevel();
    in.silent = skyReference.isSilent();
    in.ceilingDb = controls.ceilingDb;
    in.foresight = foresight;
    in.gripBlockMax = grip.getBlockMax();
    in.currentSampleRate = currentSampleRate;
    skySummary = skyhook.runControl (skyReduction.data(), n8, in);

    applyReduction (channels, numChannels, n8);

    // The block's readings; the grip maximum restarts with the next block.
    const float skyNow = skyhook.getSuspension().getNow();
    const float gripBlockMax = grip.getBlockMax();

    if (gripBlockMax > gripActiveThresholdDb)
        gripActiveHold = gripActiveReload;
    else
        gripActiveHold = std::max (0, gripActiveHold - n);

    readings.sustainedGrDb = skyNow;
    readings.gripBlockMaxDb = gripBlockMax;
    readings.grMaxCandidateDb = skyNow + gripBlockMax;
    readings.gripActive = gripActiveHold > 0;

    grip.clearBlockMax();
}

void StabilizerEngine::applyReduction (double* const* channels, int numChannels, int n8) noexcept
{
    const auto numMain = (int) mainChannels.size();
    double* g = gains.data();

    // A chunk at a time, so the gains are still in the first-level cache when each channel's
    // samples meet them.
    constexpr int chunk = reductionChunk;

    auto apply = [&] (const double* a, const double* b, bool mutes, int numListed)
    {
        for (int start = 0; start < n8; start += chunk)
        {
            const int length = std::min (chunk, n8 - start);
            GainApplication::reductionsToGains (a + start, b != nullptr ? b + start : nullptr, g, length, mutes);

            for (int k = 0; k < numListed; ++k)
                if (mainChannels[(size_t) k] < numChannels)
                    GainApplication::multiply (channels[mainChannels[(size_t) k]] + start, g, length);
        }
    };

    if (gripSetSize == numMain)
    {
        // Grip and skyhook act on the same channels: one gain of the summed reductions.
        if (gripSummary.reduces || skySummary.reduces)
            apply (gripReduction.data(), skyReduction.data(), gripSummary.mutes || skySummary.mutes, numMain);
        return;
    }

    if (gripSummary.reduces)
        apply (gripReduction.data(), nullptr, gripSummary.mutes, gripSetSize);

    if (skySummary.reduces)
        apply (skyReduction.data(), nullptr, skySummary.mutes, numMain);
}
