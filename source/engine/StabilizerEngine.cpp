#include "StabilizerEngine.h"

#include "dsp/DecibelGain.h"
#include "dsp/FastMath.h"
#include "GainApplication.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
constexpr int oversampling = 8;

double clamp01 (double v) noexcept { return std::clamp (v, 0.0, 1.0); }

}

void StabilizerEngine::prepare (double sampleRate, int maximumBlockSize, int numChannels, const std::vector<int>& mains)
{
    assert (sampleRate > 0.0);
    assert (maximumBlockSize > 0);
    assert (numChannels >= 0);

    fs = sampleRate;
    maxBlock = maximumBlockSize;
    runGripAndFollower = GripAndFollowerRuns::formsForThisCpu().front().run;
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
    publish ({});
}

void StabilizerEngine::publish (const Readings& r) noexcept
{
    publishedSustainedGrDb.store (r.sustainedGrDb, std::memory_order_relaxed);
    publishedGripBlockMaxDb.store (r.gripBlockMaxDb, std::memory_order_relaxed);
    publishedGrMaxCandidateDb.store (r.grMaxCandidateDb, std::memory_order_relaxed);
    publishedGripActive.store (r.gripActive, std::memory_order_relaxed);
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

    Readings readings;
    readings.sustainedGrDb = skyNow;
    readings.gripBlockMaxDb = gripBlockMax;
    readings.grMaxCandidateDb = skyNow + gripBlockMax;
    readings.gripActive = gripActiveHold > 0;
    publish (readings);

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
