/*
 * Feeds the meters from fixed points of the processor's block and publishes their readings as
 * relaxed atomics. beginBlock must run first in each block: it applies pending loudness resets,
 * stores blockActive (which most measure calls check before doing anything) and, on the first
 * active block after an inactive one, restarts loudness and clears the peak maxima. Peaks rise
 * through MeterMath::raiseMax, so a zero stored by the message thread between a load and a store
 * is kept. Message-thread resets either store zero here directly or become LoudnessMeter requests
 * that the next beginBlock applies.
 */
#include "MeterBank.h"

#include "dsp/DecibelGain.h"

#include <algorithm>
#include <cassert>

#include "MeterMath.h"

namespace
{
// Largest absolute sample over every channel; 0 when numChannels is 0, so an empty block never
// raises a maximum.
double peakOver (const double* const* channels, int numChannels, int numSamples) noexcept
{
    double peak = 0.0;
    for (int ch = 0; ch < numChannels; ++ch)
        peak = std::max (peak, MeterMath::channelPeak (channels[ch], numSamples));
    return peak;
}

/** Channel 1, or channel 0 again when the block has only one. */
const double* secondChannel (const double* const* channels, int numChannels) noexcept
{
    // Callers check numChannels >= 1 before this, because channels[0] is read even for a mono
    // block.
    return numChannels > 1 ? channels[1] : channels[0];
}
}

//==============================================================================
void MeterBank::prepare (double sampleRate, int maximumBlockLength,
                         const std::vector<int>& mainChannels, const std::vector<int>& newLfeChannels,
                         const ChannelMap& channelMap)
{
    assert (sampleRate > 0.0);
    assert (maximumBlockLength > 0);

    lfeChannels = newLfeChannels;
    loudness.prepare (sampleRate, maximumBlockLength, mainChannels, channelMap);
    correlationMeter.prepare (sampleRate);
    gripHold.prepare (sampleRate);
    inputLevel.prepare (sampleRate);
    // The full reset runs after every meter is sized, so readings start from their silent values
    // for the new layout.
    fullReset();
}

void MeterBank::fullReset()
{
    loudness.fullReset();
    correlationMeter.reset();
    gripHold.reset();
    inputLevel.reset();

    // Both flags go false, so the next active block counts as a rising edge and restarts loudness
    // and peaks.
    blockActive = previousBlockActive = false;
    trimPreviousDb = 0.0f;

    clearPeakMaxima();
    for (auto& l : inputLevelDb)
        store (l, MeterMath::silenceDb);
    // Correlation goes back to 1, the value it is declared with.
    store (correlation, 1.0f);
    store (sustainedGrDb, 0.0f);
    store (peakGrHeldDb, 0.0f);
    gripActive.store (false, std::memory_order_relaxed);
    store (stripSkyNowDb, 0.0f);
    store (stripGripAccumulatorDb, 0.0f);
    hostTempoBpm.store (0.0, std::memory_order_relaxed);
}

void MeterBank::clearPeakMaxima() noexcept
{
    for (auto& p : inputPeak)
        store (p, 0.0f);
    store (truePeakRaw, 0.0f);
    store (truePeakMax, 0.0f);
    truePeakOver.store (false, std::memory_order_relaxed);
    store (outputSamplePeak, 0.0f);
    store (lfePeak, 0.0f);
    store (trimPeak, 0.0f);
    store (grMaxDb, 0.0f);
}

//==============================================================================
void MeterBank::beginBlock (bool active, bool foldDownRequested) noexcept
{
    // Resets requested during the previous block are applied before any sample of this block is
    // measured.
    loudness.applyPendingResets();

    blockActive = active;
    // Only the rising edge restarts: a block that stays active, or stays inactive, leaves loudness
    // and peak maxima alone.
    if (active && ! previousBlockActive)
    {
        loudness.activityReset();
        clearPeakMaxima();
    }
    previousBlockActive = active;

    // A changed reference takes effect at the next active block.
    if (active)
        loudness.setMode (foldDownRequested ? LoudnessMeter::foldDown51 : LoudnessMeter::layoutAsIs);
}

void MeterBank::measureInput (const double* const* channels, int numChannels, int numSamples) noexcept
{
    // The channel check is needed because channels[0] is read below.
    if (! blockActive || numChannels < 1)
        return;

    loudness.feedInput (channels, numChannels, numSamples);
    MeterMath::raiseMax (inputPeak[0], (float) MeterMath::channelPeak (channels[0], numSamples));
    // A mono input shows the same peak on both sides, since secondChannel hands back channel 0.
    MeterMath::raiseMax (inputPeak[1], (float) MeterMath::channelPeak (secondChannel (channels, numChannels), numSamples));
}

void MeterBank::measureInputLevel (const double* const* channels, int numChannels, int numSamples) noexcept
{
    // There is no blockActive check: the input level follows every block, active or not.
    if (numChannels < 1)
        return;

    inputLevel.process (channels[0], secondChannel (channels, numChannels), numSamples);
    store (inputLevelDb[0], inputLevel.getLevelDb (0));
    store (inputLevelDb[1], inputLevel.getLevelDb (1));
}

void MeterBank::measureTruePeak (double raw) noexcept
{
    if (! blockActive)
        return;

    // truePeakRaw keeps the untrimmed maximum; the over flag and truePeakMax use the value scaled
    // by the previous block's TRIM.
    MeterMath::raiseMax (truePeakRaw, (float) raw);

    const double afterTrim = raw * DecibelGain::toLinear (trimPreviousDb);
    // Example: raw 0.9 with a TRIM factor of 1.2 gives 1.08, which sets the flag. The flag is
    // latched until a reset clears it.
    if (afterTrim > 1.0)
        truePeakOver.store (true, std::memory_order_relaxed);
    MeterMath::raiseMax (truePeakMax, (float) afterTrim);
}

void MeterBank::measureOutputPeaks (const double* const* channels, int numChannels, int numSamples) noexcept
{
    if (! blockActive)
        return;

    MeterMath::raiseMax (outputSamplePeak, (float) peakOver (channels, numChannels, numSamples));

    double lfe = 0.0;
    // LFE indices at or beyond numChannels are skipped, so a shorter block never reads past its
    // channel array.
    for (const int ch : lfeChannels)
        if (ch < numChannels)
            lfe = std::max (lfe, MeterMath::channelPeak (channels[ch], numSamples));

    if (! lfeChannels.empty())
        MeterMath::raiseMax (lfePeak, (float) lfe);
}

void MeterBank::measureTrimPeak (const double* const* channels, int numChannels, int numSamples) noexcept
{
    if (blockActive)
        MeterMath::raiseMax (trimPeak, (float) peakOver (channels, numChannels, numSamples));
}

void MeterBank::measureOutputLoudness (const double* const* channels, int numChannels, int numSamples) noexcept
{
    // blockActive is passed on instead of returning early, because in fold-down mode the output is
    // folded and its true peak taken even while inactive.
    loudness.processOutput (channels, numChannels, numSamples, blockActive);
}

void MeterBank::measureCorrelation (const double* const* channels, int numChannels, int numSamples) noexcept
{
    if (blockActive && numChannels > 0)
        store (correlation, correlationMeter.process (channels[0], secondChannel (channels, numChannels), numSamples));
}

void MeterBank::updateGainReduction (float skyNowDb, float gripBlockMaxDb, bool gripIsActive, int numSamples) noexcept
{
    // The strip values update in every block, so the GR strip moves while inactive. The grip
    // accumulator only rises until takeGRStripSample empties it.
    store (stripSkyNowDb, skyNowDb);
    MeterMath::raiseMax (stripGripAccumulatorDb, gripBlockMaxDb);
    gripActive.store (gripIsActive, std::memory_order_relaxed);

    if (! blockActive)
        return;

    MeterMath::raiseMax (grMaxDb, skyNowDb + gripBlockMaxDb);
    // Negative skyhook values show as 0 sustained reduction.
    store (sustainedGrDb, std::max (skyNowDb, 0.0f));
    store (peakGrHeldDb, gripHold.update (gripBlockMaxDb, numSamples));
}

//==============================================================================
void MeterBank::resetInputPeak (int side) noexcept
{
    // side & 1 maps any int to 0 or 1: for example 2 gives 0 and -1 gives 1.
    store (inputPeak[(size_t) (side & 1)], 0.0f);
}

void MeterBank::resetReadout (int target)
{
    switch (target)
    {
        case truePeakTarget:
            // Raw, trimmed maximum and over flag clear together, so the flag never outlives the
            // peak that set it.
            store (truePeakRaw, 0.0f);
            store (truePeakMax, 0.0f);
            truePeakOver.store (false, std::memory_order_relaxed);
            break;

        case outputPeakTarget: store (outputSamplePeak, 0.0f); break;
        case lfePeakTarget: store (lfePeak, 0.0f); break;
        case trimPeakTarget: store (trimPeak, 0.0f); break;
        case grMaxTarget: store (grMaxDb, 0.0f); break;
        // The loudness resets are only requests here; the audio thread applies them at its next
        // beginBlock.
        case integratedTarget: loudness.requestIntegratedReset(); break;
        case loudnessRangeTarget: loudness.requestRangeReset(); break;
        case foldDownTruePeakTarget: loudness.resetFoldDownTruePeak(); break;

        case allTarget:
            // Clears every peak maximum held here as well. Correlation, GR readings and input
            // level keep their values.
            loudness.requestActivityReset();
            clearPeakMaxima();
            break;

        default:
            break;
    }
}

GRSample MeterBank::takeGRStripSample() noexcept
{
    const float sustained = -load (stripSkyNowDb);
    // exchange reads and zeroes the grip peak in one step, so a raise landing between a read and a
    // clear is not lost. Example: skyNowDb 3 and grip 2 give {-3, -5}.
    const float grip = stripGripAccumulatorDb.exchange (0.0f, std::memory_order_relaxed);
    return { sustained, sustained - grip };
}

float MeterBank::hostGainReductionDb() const noexcept
{
    // Example: 30 sustained plus 8 held gives 38, reported as 35.
    return std::clamp (getSustainedGrDb() + getPeakGrHeldDb(), 0.0f, 35.0f);
}

//==============================================================================
float MeterBank::getInputPeakDb (int side) const noexcept { return MeterMath::gainToDb (getInputPeak (side)); }
float MeterBank::getTruePeakMaxDb() const noexcept { return MeterMath::gainToDb (getTruePeakMax()); }
float MeterBank::getOutputSamplePeakDb() const noexcept { return MeterMath::gainToDb (getOutputSamplePeak()); }
float MeterBank::getLfePeakDb() const noexcept { return MeterMath::gainToDb (getLfePeak()); }
float MeterBank::getTrimPeakDb() const noexcept { return MeterMath::gainToDb (getTrimPeak()); }
float MeterBank::getFoldDownTruePeakDb() const noexcept { return MeterMath::gainToDb (getFoldDownTruePeak()); }
