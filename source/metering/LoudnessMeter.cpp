/*
 * Measures loudness on an output and an input side, each a Side with K-weighting filters, a ring
 * of 100 ms block mean squares and a gated integrator. feedInput and processOutput pass each block
 * to feed, which filters and accumulates samples up to every 100 ms boundary and hands the mean
 * square to outputBlockUpdate or inputBlockUpdate. Those two publish the readings through atomic
 * stores. The request functions only set bits in pendingResets, which applyPendingResets later
 * consumes, and share the history vector under historyMutex, which the processing side takes only
 * with try_lock. In fold-down mode both sides are first mixed to 5.1.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "FoldDown.h"
#include "MeterMath.h"

namespace
{
constexpr float gateLufs = -70.0f;
constexpr int foldMeasuredChannels[5] { 0, 1, 2, 4, 5 };   // L, R, C, Ls, Rs: never the LFE
}

//==============================================================================
void LoudnessMeter::Side::clearFilters() noexcept
{
    for (auto& f : channelFilters)
        f.reset();
    for (auto& f : foldFilters)
        f.reset();
}

void LoudnessMeter::Side::clearBlocks() noexcept
{
    accumulator = 0.0;
    count = 0;
    ring.fill (0.0);
    writeIndex = 0;
    filled = 0;
}

void LoudnessMeter::Side::clearGated() noexcept
{
    gated.clear();   // keeps the reserved storage
    publishedGatedCount.store (0, std::memory_order_relaxed);
}

void LoudnessMeter::Side::pushBlock (double meanSquare) noexcept
{
    ring[(size_t) writeIndex] = meanSquare;
    writeIndex = (writeIndex + 1) % ringLength;
    // filled saturates at ringLength, so callers can tell when the ring holds a full short-term
    // window.
    filled = std::min (filled + 1, ringLength);
}

double LoudnessMeter::Side::meanOfRecent (int numBlocks) const noexcept
{
    if (numBlocks <= 0)
        return 0.0;

    double sum = 0.0;
    int index = writeIndex;
    for (int k = 0; k < numBlocks; ++k)
    {
        // Walks backwards from the slot before writeIndex, wrapping to the end, so the latest
        // numBlocks blocks are summed; for example, with writeIndex 2, four blocks read slots 1,
        // 0, ringLength - 1 and ringLength - 2.
        index = index == 0 ? ringLength - 1 : index - 1;
        sum += ring[(size_t) index];
    }
    return sum / numBlocks;
}

void LoudnessMeter::Side::offerToGate (double windowMeanSquare) noexcept
{
    // Only windows strictly above gateLufs reach the integrator, so one exactly at -70 LUFS is
    // left out.
    if (MeterMath::meanSquareToLufs (windowMeanSquare) > gateLufs)
    {
        gated.add (windowMeanSquare);
        // The published count saturates at the int maximum instead of wrapping.
        publishedGatedCount.store ((int) std::min (gated.getCount(), (long long) std::numeric_limits<int>::max()),
                                   std::memory_order_relaxed);
    }
}

float LoudnessMeter::Side::integratedLufs() const noexcept
{
    return gated.integratedLufs();
}

//==============================================================================
void LoudnessMeter::prepare (double newSampleRate, int maximumBlockLength,
                             const std::vector<int>& newMainChannels, const ChannelMap& newChannelMap)
{
    assert (newSampleRate > 0.0);
    assert (maximumBlockLength > 0);

    sampleRate = newSampleRate;
    // One block is 100 ms rounded to whole samples, at least 1; for example, 44100 Hz gives 4410
    // and 48000 Hz gives 4800.
    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
    mainChannels = newMainChannels;
    channelMap = newChannelMap;

    // Both sides are set up identically, and channelFilters gets one filter per entry of
    // mainChannels.
    for (Side* side : { &output, &input })
    {
        side->channelFilters.resize (mainChannels.size());
        for (auto& f : side->channelFilters)
            f.prepare (sampleRate);
        for (auto& f : side->foldFilters)
            f.prepare (sampleRate);
        side->gated.prepare (gatedListCapacity);
    }

    {
        const std::lock_guard<std::mutex> lock (historyMutex);
        // Reserved here so that historyStep's push_back stays within capacity and never allocates.
        history.reserve ((size_t) historyCapacity);
    }
    rangeValues.prepare (historyCapacity);

    // The first six buffers hold the input's fold and the last six the output's. foldDownTo51
    // writes numSamples values into each, so a block must not exceed maximumBlockLength.
    foldBuffers.assign (12, std::vector<double> ((size_t) maximumBlockLength, 0.0));
    for (size_t ch = 0; ch < 6; ++ch)
    {
        inputFold[ch] = foldBuffers[ch].data();
        outputFold[ch] = foldBuffers[ch + 6].data();
    }

    foldOversampler.prepare (maximumBlockLength, 6, sampleRate);
    foldInterSamplePeaks.prepare (maximumBlockLength, 6);

    fullReset();
}

void LoudnessMeter::fullReset()
{
    // Pending requests are dropped, because everything they would clear is cleared here anyway.
    pendingResets.store (0, std::memory_order_relaxed);

    for (Side* side : { &output, &input })
    {
        side->clearFilters();
        side->clearBlocks();
        side->clearGated();
    }

    {
        const std::lock_guard<std::mutex> lock (historyMutex);
        history.clear();
    }
    rangeValues.clear();
    decimationCounter = 0;
    mode.store (layoutAsIs, std::memory_order_relaxed);

    foldOversampler.reset();
    foldInterSamplePeaks.reset();
    store (foldDownTruePeak, 0.0f);

    publishClearedLoudness();
    match.reset();
}

//==============================================================================
void LoudnessMeter::publishClearedLoudness() noexcept
{
    store (momentaryLufs, MeterMath::silenceDb);
    store (shortTermLufs, MeterMath::silenceDb);
    store (integratedLufs, MeterMath::silenceDb);
    store (inputShortTermLufs, MeterMath::silenceDb);
    store (inputIntegratedLufs, MeterMath::silenceDb);
    store (loudnessRange, 0.0f);
}

void LoudnessMeter::publishClearedIntegrated() noexcept
{
    store (integratedLufs, MeterMath::silenceDb);
    store (inputIntegratedLufs, MeterMath::silenceDb);
    store (inputShortTermLufs, MeterMath::silenceDb);
}

void LoudnessMeter::clearHistoryIfFree() noexcept
{
    // rangeValues is cleared outside the lock, since only history is guarded by historyMutex.
    rangeValues.clear();

    // The message thread holds this lock only while it clears the history itself, so when the
    // lock is busy the history is being emptied anyway and there is nothing to wait for.
    if (historyMutex.try_lock())
    {
        history.clear();
        historyMutex.unlock();
    }
}

void LoudnessMeter::applyPendingResets() noexcept
{
    // The exchange takes and clears every request bit in one step, so a request set after it is
    // kept for the next call; acquire pairs with the release in the request functions.
    const unsigned requests = pendingResets.exchange (0, std::memory_order_acquire);
    if (requests == 0)
        return;

    // The bits can combine, and an activity reset already empties the gated integrators, so an
    // integrated request arriving with it only clears them again.
    if ((requests & activityRequest) != 0)
        activityReset();

    if ((requests & integratedRequest) != 0)
        integratedReset();

    if ((requests & rangeRequest) != 0)
    {
        clearHistoryIfFree();   // drops an entry a block in flight may have added after the clear
        // Restarting the counter means the next history entry comes a full blocksPerHistoryEntry
        // blocks after the reset.
        decimationCounter = 0;
        store (loudnessRange, 0.0f);
    }
}

void LoudnessMeter::activityReset() noexcept
{
    for (Side* side : { &output, &input })
    {
        side->clearBlocks();
        side->clearGated();
    }

    clearHistoryIfFree();
    decimationCounter = 0;
    publishClearedLoudness();
}

void LoudnessMeter::integratedReset() noexcept
{
    // Only the gated integrators are emptied; filters, block rings and history carry on, so
    // momentary and short-term readings continue unchanged.
    output.clearGated();
    input.clearGated();
    publishClearedIntegrated();
}

void LoudnessMeter::modeChangeReset() noexcept
{
    for (Side* side : { &output, &input })
    {
        // Unlike activityReset, this also clears the filters, so the new mode starts with no
        // filter state carried over.
        side->clearFilters();
        side->clearBlocks();
        side->clearGated();
    }

    clearHistoryIfFree();
    decimationCounter = 0;
    publishClearedLoudness();

    foldOversampler.reset();
    foldInterSamplePeaks.reset();
    store (foldDownTruePeak, 0.0f);

    // The match was built from readings of the other reference: cancel it and tell the editor.
    match.cancel();
}

void LoudnessMeter::setMode (int requestedMode) noexcept
{
    // Requesting the current mode again changes nothing, so it neither clears the readings nor
    // cancels the match.
    if (requestedMode == getMode())
        return;

    modeChangeReset();
    mode.store (requestedMode, std::memory_order_relaxed);
}

//==============================================================================
void LoudnessMeter::requestIntegratedReset() noexcept
{
    // The integrators are emptied later by applyPendingResets; publishing the cleared values now
    // lets readers see them straight away.
    pendingResets.fetch_or (integratedRequest, std::memory_order_release);
    publishClearedIntegrated();
}

void LoudnessMeter::requestRangeReset()
{
    {
        // The shared history is cleared here under the lock, and the request bit still has the
        // processing side clear rangeValues and drop any entry added in between.
        const std::lock_guard<std::mutex> lock (historyMutex);
        history.clear();
    }
    pendingResets.fetch_or (rangeRequest, std::memory_order_release);
    store (loudnessRange, 0.0f);
}

void LoudnessMeter::requestActivityReset()
{
    {
        const std::lock_guard<std::mutex> lock (historyMutex);
        history.clear();
    }
    pendingResets.fetch_or (activityRequest, std::memory_order_release);
    publishClearedLoudness();
}

//==============================================================================
void LoudnessMeter::feedInput (const double* const* channels, int numChannels, int numSamples) noexcept
{
    // In fold-down mode the input is mixed into inputFold and measured as five channels without
    // the LFE; otherwise the channels listed in mainChannels are measured.
    if (getMode() == foldDown51)
    {
        foldDownTo51 (channelMap, channels, numChannels, inputFold.data(), numSamples);
        feed (input, inputFold.data(), 6, numSamples, true, false);
    }
    else
    {
        feed (input, channels, numChannels, numSamples, false, false);
    }
}

void LoudnessMeter::processOutput (const double* const* channels, int numChannels, int numSamples, bool active) noexcept
{
    if (getMode() == foldDown51)
    {
        foldDownTo51 (channelMap, channels, numChannels, outputFold.data(), numSamples);

        // The fold-down true peak is updated whether or not active is set, and only the loudness
        // feed depends on active. The peak is the largest upsampled sample over all six channels,
        // raised further by whatever foldInterSamplePeaks returns.
        double* const* up = foldOversampler.upsample (outputFold.data(), 6, numSamples);
        double peak = 0.0;
        for (int ch = 0; ch < 6; ++ch)
            peak = std::max (peak, MeterMath::channelPeak (up[ch], numSamples * Oversampler::factor));
        peak = std::max (peak, foldInterSamplePeaks.process (outputFold.data(), 6, numSamples, peak));
        MeterMath::raiseMax (foldDownTruePeak, (float) peak);

        if (active)
            feed (output, outputFold.data(), 6, numSamples, true, true);
    }
    else if (active)
    {
        feed (output, channels, numChannels, numSamples, false, true);
    }
}

void LoudnessMeter::feed (Side& side, const double* const* channels, int numChannels, int numSamples,
                          bool folded, bool isOutput) noexcept
{
    int position = 0;

    while (position < numSamples)
    {
        // Work up to the next 100 ms boundary one channel at a time.
        const int length = std::min (numSamples - position, blockLength - side.count);
        double sum = 0.0;

        // Channels go through their filters two at a time, so the two recursions overlap.
        KWeightingFilter* waiting = nullptr;
        const double* waitingInput = nullptr;

        auto measure = [&] (KWeightingFilter& filter, const double* x)
        {
            if (waiting == nullptr)
            {
                waiting = &filter;
                waitingInput = x;
                return;
            }

            sum += KWeightingFilter::filterSumOfSquares (*waiting, waitingInput, filter, x, length);
            waiting = nullptr;
        };

        if (folded)
        {
            // Channel indices not below numChannels are skipped, so a narrower buffer measures
            // fewer channels.
            for (int k = 0; k < 5; ++k)
                if (foldMeasuredChannels[k] < numChannels)
                    measure (side.foldFilters[(size_t) k], channels[foldMeasuredChannels[k]] + position);
        }
        else
        {
            for (size_t k = 0; k < mainChannels.size(); ++k)
                if (mainChannels[k] < numChannels)
                    measure (side.channelFilters[k], channels[mainChannels[k]] + position);
        }

        // With an odd number of measured channels, the last one is still waiting here and is
        // filtered on its own.
        if (waiting != nullptr)
            sum += waiting->filterSumOfSquares (waitingInput, length);

        // accumulator and count carry a partial 100 ms block over into the next feed call.
        side.accumulator += sum;
        side.count += length;
        position += length;

        if (side.count >= blockLength)
        {
            // count equals blockLength here, because length never runs past the boundary.
            const double meanSquare = side.accumulator / side.count;
            side.accumulator = 0.0;
            side.count = 0;

            if (isOutput)
                outputBlockUpdate (meanSquare);
            else
                inputBlockUpdate (meanSquare);
        }
    }
}

void LoudnessMeter::outputBlockUpdate (double meanSquare) noexcept
{
    output.pushBlock (meanSquare);

    // Momentary uses the latest momentaryBlocks blocks, or fewer while the ring is still filling;
    // short-term uses every block held, up to ringLength.
    const double momentaryMeanSquare = output.meanOfRecent (std::min (output.filled, momentaryBlocks));
    const double shortTermMeanSquare = output.meanOfRecent (output.filled);
    const float shortTerm = MeterMath::meanSquareToLufs (shortTermMeanSquare);

    store (momentaryLufs, MeterMath::meanSquareToLufs (momentaryMeanSquare));
    store (shortTermLufs, shortTerm);

    // Gating starts once a full momentary window exists, and from then on every block offers the
    // sliding window, so successive gated windows share all but one block.
    if (output.filled >= momentaryBlocks)
    {
        output.offerToGate (momentaryMeanSquare);
        store (integratedLufs, output.integratedLufs());
    }

    // One history entry is made per blocksPerHistoryEntry blocks, and it is skipped until the ring
    // holds a full short-term window.
    if (++decimationCounter >= blocksPerHistoryEntry)
    {
        decimationCounter = 0;
        if (output.filled == ringLength)
            historyStep (shortTerm);
    }
}

void LoudnessMeter::inputBlockUpdate (double meanSquare) noexcept
{
    input.pushBlock (meanSquare);
    // The input side publishes only its short-term and integrated readings and keeps no history.
    store (inputShortTermLufs, MeterMath::meanSquareToLufs (input.meanOfRecent (input.filled)));

    if (input.filled >= momentaryBlocks)
    {
        input.offerToGate (input.meanOfRecent (momentaryBlocks));
        store (inputIntegratedLufs, input.integratedLufs());
    }
}

void LoudnessMeter::historyStep (float shortTerm) noexcept
{
    // Never wait: when the message thread is clearing the history, this second is skipped.
    if (! historyMutex.try_lock())
        return;

    // Past historyCapacity no entry is added, but loudnessRange is still republished from the
    // values already held.
    const bool added = history.size() < (size_t) historyCapacity;
    if (added)
        history.push_back (shortTerm);   // within the reserved capacity
    historyMutex.unlock();

    // The same values, kept in order: no copy and no sort, a few microseconds at most.
    if (added)
        rangeValues.add (shortTerm);
    store (loudnessRange, rangeValues.loudnessRange());
}

float LoudnessMeter::loudnessRangeOf (std::vector<float>& values) noexcept
{
    // The absolute gate keeps only values strictly above -70, and a NaN fails v > gateLufs and is
    // dropped too. The caller's vector is reordered in place.
    auto end = std::remove_if (values.begin(), values.end(), [] (float v)
                               { return ! (v > gateLufs); });
    auto n = end - values.begin();
    if (n < 2)
        return 0.0f;

    // Relative gate 20 LU below the power mean: averaging in LU would let quiet passages pull
    // the gate down and count them in the range.
    double power = 0.0;
    for (auto it = values.begin(); it != end; ++it)
        power += std::pow (10.0, (double) *it / 10.0);
    // For example, values of -20 and -30 LUFS average 0.0055 in power, which is -22.6 LUFS, so the
    // gate is -42.6 and both values stay.
    const double relativeGate = 10.0 * std::log10 (power / (double) n) - 20.0;

    end = std::remove_if (values.begin(), end, [relativeGate] (float v)
                          { return (double) v < relativeGate; });
    n = end - values.begin();
    if (n < 2)
        return 0.0f;

    std::sort (values.begin(), end);

    // Interpolates linearly between sorted values at fraction * (n - 1); for example, n = 11 puts
    // the 95th percentile halfway between values[9] and values[10] and the 10th exactly at
    // values[1].
    const auto percentile = [&values, n] (double fraction)
    {
        const double p = fraction * (double) (n - 1);
        const auto i = (long) std::floor (p);
        const double f = p - (double) i;
        const auto next = std::min (i + 1, (long) n - 1);
        return (double) values[(size_t) i] * (1.0 - f) + (double) values[(size_t) next] * f;
    };

    // The range is the spread from the 10th to the 95th percentile, clamped at 0.
    return (float) std::max (0.0, percentile (0.95) - percentile (0.10));
}

//==============================================================================
float LoudnessMeter::matchDifference() const noexcept
{
    const float in = getInputIntegratedLufs(), out = getIntegratedLufs();

    // Returns NaN when a side has no gated block or an integrated value at or below silence. The
    // negated comparisons also reject NaN readings.
    if (getGatedBlockCount() < 1 || getInputGatedBlockCount() < 1
        || ! (in > MeterMath::silenceDb) || ! (out > MeterMath::silenceDb))
        return std::numeric_limits<float>::quiet_NaN();

    // Positive when the input is louder than the output.
    return in - out;
}

bool LoudnessMeter::captureMatch() noexcept
{
    // The current short-term readings of both sides become the drift reference.
    return match.capture (matchDifference(), getInputShortTermLufs(), getShortTermLufs());
}

float LoudnessMeter::matchCommitDb() const noexcept
{
    // Uses the same difference as captureMatch but stores nothing.
    return LoudnessMatch::commitDb (matchDifference());
}
