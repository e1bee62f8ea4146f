#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "ChannelMap.h"
#include "GatedLoudnessIntegrator.h"
#include "LoudnessMatch.h"
#include "OrderedLoudnessHistory.h"
#include "dsp/InterSamplePeakEstimator.h"
#include "dsp/KWeightingFilter.h"
#include "dsp/Oversampler.h"

/** Loudness of the plug-in's output (momentary, short-term, integrated, loudness range) and of its
    raw input (short-term, integrated), measured on the layout as it is or on its 5.1 fold-down.
    It also holds the equal-loudness match (LoudnessMatch) that is captured from the two sides.

    Threads. The audio thread owns the filters, accumulators, rings, gated lists and counters.
    The message thread never touches them: its resets (integrated, loudness range, activity) set a
    request bit that the audio thread applies at the start of its next block (applyPendingResets),
    and the readings they clear are published at once so the editor shows the reset immediately.
    The short-term history is the one structure both threads touch; it is guarded by a mutex that
    the message thread locks only to clear it and the audio thread only ever try-locks. Readings
    are single atomic words (relaxed: none of them orders other data). prepare() and fullReset()
    run while audio is stopped. */
class LoudnessMeter
{
public:
    static constexpr int ringLength = 30;   // 3 s of 100 ms blocks
    static constexpr int momentaryBlocks = 4;   // 400 ms
    static constexpr int gatedListCapacity = 36000;   // one hour of 100 ms steps, exact beyond too
    static constexpr int historyCapacity = 36000;   // ten hours of one-second entries
    static constexpr int blocksPerHistoryEntry = 10;

    enum Mode
    {
        layoutAsIs = 0,
        foldDown51 = 1
    };

    //==============================================================================
    /** Sizes everything (filters per main channel, lists and history reserved to their caps,
        fold-down buffers and oversampler) and performs the full reset. */
    void prepare (double sampleRate, int maximumBlockLength,
                  const std::vector<int>& mainChannels, const ChannelMap& channelMap);

    /** Everything back to its starting state; match values and the match-failed flag included. */
    void fullReset();

    //==============================================================================
    // Audio thread.

    /** Applies the resets the message thread requested since the previous block. */
    void applyPendingResets() noexcept;

    /** The restart when the engine becomes active: rings, accumulators, gated lists, history and
        readings (filter states and match values stay). */
    void activityReset() noexcept;

    /** Adopts a measurement mode; a change runs the mode-change reset (which cancels a match). */
    void setMode (int requestedMode) noexcept;
    /** Any thread: the mode the audio thread measures in. */
    int getMode() const noexcept { return mode.load (std::memory_order_relaxed); }

    /** Measures the raw input block (folded down first in 5.1 mode). Call only in active blocks. */
    void feedInput (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** Takes the final output block (after TRIM, before MATCH). In 5.1 mode it is folded down and
        its true peak taken whatever the activity; the loudness is measured only when active. */
    void processOutput (const double* const* channels, int numChannels, int numSamples, bool active) noexcept;

    //==============================================================================
    // Message thread (any thread for the match operations).

    void requestIntegratedReset() noexcept;
    void requestRangeReset();
    void requestActivityReset();
    void resetFoldDownTruePeak() noexcept { foldDownTruePeak.store (0.0f, std::memory_order_relaxed); }

    /** Input minus output integrated loudness, NaN unless both sides have gated blocks and
        integrated values above -140. */
    float matchDifference() const noexcept;

    /** Captures the match from the current difference; false (gains cleared) when there is none. */
    bool captureMatch() noexcept;

    /** The TRIM change a commit would make now (LoudnessMatch::commitDb of the current difference). */
    float matchCommitDb() const noexcept;

    LoudnessMatch& getMatch() noexcept { return match; }
    const LoudnessMatch& getMatch() const noexcept { return match; }

    //==============================================================================
    // Readings (any thread).

    float getMomentaryLufs() const noexcept { return load (momentaryLufs); }
    float getShortTermLufs() const noexcept { return load (shortTermLufs); }
    float getIntegratedLufs() const noexcept { return load (integratedLufs); }
    float getLoudnessRange() const noexcept { return load (loudnessRange); }
    float getInputShortTermLufs() const noexcept { return load (inputShortTermLufs); }
    float getInputIntegratedLufs() const noexcept { return load (inputIntegratedLufs); }
    int getGatedBlockCount() const noexcept { return output.publishedGatedCount.load (std::memory_order_relaxed); }
    int getInputGatedBlockCount() const noexcept { return input.publishedGatedCount.load (std::memory_order_relaxed); }
    float getFoldDownTruePeak() const noexcept { return load (foldDownTruePeak); }

    int getBlockLength() const noexcept { return blockLength; }

    /** Loudness range of a list of short-term values (LUFS): absolute gate at -70, relative gate
        20 LU below their power mean, then the spread between the 10th and 95th percentiles
        (interpolated). Reorders and overwrites values; never allocates. The meter itself keeps
        its values ordered as they arrive and reads the same figure without sorting. */
    static float loudnessRangeOf (std::vector<float>& values) noexcept;

private:
    struct Side
    {
        std::vector<KWeightingFilter> channelFilters;
        std::array<KWeightingFilter, 5> foldFilters;
        double accumulator = 0.0;
        int count = 0;
        std::array<double, ringLength> ring {};
        int writeIndex = 0, filled = 0;
        GatedLoudnessIntegrator gated;
        std::atomic<int> publishedGatedCount { 0 };

        void clearFilters() noexcept;
        void clearBlocks() noexcept;
        void clearGated() noexcept;
        void pushBlock (double meanSquare) noexcept;
        double meanOfRecent (int numBlocks) const noexcept;
        void offerToGate (double windowMeanSquare) noexcept;
        float integratedLufs() const noexcept;
    };

    enum ResetRequest : unsigned
    {
        integratedRequest = 1u,
        rangeRequest = 2u,
        activityRequest = 4u
    };

    static float load (const std::atomic<float>& a) noexcept { return a.load (std::memory_order_relaxed); }
    static void store (std::atomic<float>& a, float v) noexcept { a.store (v, std::memory_order_relaxed); }

    void feed (Side& side, const double* const* channels, int numChannels, int numSamples,
               bool folded, bool isOutput) noexcept;
    void outputBlockUpdate (double meanSquare) noexcept;
    void inputBlockUpdate (double meanSquare) noexcept;
    void historyStep (float shortTerm) noexcept;

    void modeChangeReset() noexcept;
    void integratedReset() noexcept;
    void clearHistoryIfFree() noexcept;
    void publishClearedLoudness() noexcept;
    void publishClearedIntegrated() noexcept;

    double sampleRate = 0.0;
    int blockLength = 1;
    std::vector<int> mainChannels;
    ChannelMap channelMap;
    std::atomic<int> mode { layoutAsIs };   // written by the audio thread (and by prepare)

    Side output, input;

    std::mutex historyMutex;
    std::vector<float> history;   // guarded by historyMutex
    OrderedLoudnessHistory rangeValues;   // audio thread only: the history's values, in order
    int decimationCounter = 0;

    std::vector<std::vector<double>> foldBuffers;   // input fold-down (0..5), output fold-down (6..11)
    std::array<double*, 6> inputFold {}, outputFold {};
    Oversampler foldOversampler;
    InterSamplePeakEstimator foldInterSamplePeaks;

    std::atomic<unsigned> pendingResets { 0 };

    std::atomic<float> momentaryLufs { -140.0f }, shortTermLufs { -140.0f }, integratedLufs { -140.0f };
    std::atomic<float> loudnessRange { 0.0f };
    std::atomic<float> inputShortTermLufs { -140.0f }, inputIntegratedLufs { -140.0f };
    std::atomic<float> foldDownTruePeak { 0.0f };
    LoudnessMatch match;
};
