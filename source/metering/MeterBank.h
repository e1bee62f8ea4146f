#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "ChannelMap.h"
#include "CorrelationMeter.h"
#include "GRSample.h"
#include "GripHold.h"
#include "InputLevelMeter.h"
#include "LoudnessMeter.h"

/** Every meter of the plug-in, fed by the processor at fixed points of the road of one block, and
    every reading the editor and the host see.

    Readings are single 32-bit atomics (relaxed). Peak readings are running maxima raised by
    compare-and-swap, so a reset stored by the message thread is never overwritten by a stale
    maximum; their dB values are derived from the stored linear maximum when read, so the two can
    never disagree. The loudness resets go through the LoudnessMeter's hand-over (applied by the
    audio thread at the start of its next block). */
class MeterBank
{
public:
    /** The readout reset targets, numbered as the loudness panel numbers them. */
    enum ResetTarget
    {
        truePeakTarget = 0,
        outputPeakTarget,
        lfePeakTarget,
        trimPeakTarget,
        grMaxTarget,
        integratedTarget,
        loudnessRangeTarget,
        foldDownTruePeakTarget,
        allTarget
    };

    /** Sizes every meter for the layout and performs the full reset. Audio must be stopped. */
    void prepare (double sampleRate, int maximumBlockLength,
                  const std::vector<int>& mainChannels, const std::vector<int>& lfeChannels,
                  const ChannelMap& channelMap);

    /** Every meter and reading back to its starting state (prepare, releaseResources). */
    void fullReset();

    //==============================================================================
    // Audio thread, in the order of one block.

    /** Applies pending resets, restarts the time-integrated readings when activity begins and
        adopts the measurement reference (5.1 fold-down when requested and in active blocks). */
    void beginBlock (bool active, bool foldDownRequested) noexcept;
    bool isActive() const noexcept { return blockActive; }

    /** Input loudness and input peaks from the raw input (only while active). */
    void measureInput (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** Input level: after Gain, or the dry input while bypassed; every block. */
    void measureInputLevel (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** True peak from the 8x block after the ceiling clipper, scaled by the previous block's TRIM. */
    void measureTruePeak (double oversampledPeak) noexcept;

    /** Output and LFE sample peaks after downsampling, before TRIM. */
    void measureOutputPeaks (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** Records the TRIM this block applies; the next block's true peak uses it. */
    void setTrimApplied (float trimDb) noexcept { trimPreviousDb = trimDb; }

    /** Sample peak after TRIM. */
    void measureTrimPeak (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** Output loudness (or its 5.1 fold-down with the fold-down true peak). */
    void measureOutputLoudness (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** Correlation of channels 0 and 1 (channel 0 twice for one channel), while active. */
    void measureCorrelation (const double* const* channels, int numChannels, int numSamples) noexcept;

    /** The engine's per-block outputs: skyhook reduction, the block's largest grip reduction and
        the grip-active indication. */
    void updateGainReduction (float skyNowDb, float gripBlockMaxDb, bool gripActive, int numSamples) noexcept;

    void setHostTempo (double bpm) noexcept { hostTempoBpm.store (bpm, std::memory_order_relaxed); }

    //==============================================================================
    // Message thread.

    void resetInputPeak (int side) noexcept;
    void resetReadout (int target);

    /** The GR strip's sample; takes the grip peak collected since the previous call. */
    GRSample takeGRStripSample() noexcept;

    /** clamp (sustained + held grip reduction, 0, 35) dB. */
    float hostGainReductionDb() const noexcept;

    LoudnessMeter& getLoudness() noexcept { return loudness; }
    const LoudnessMeter& getLoudness() const noexcept { return loudness; }

    //==============================================================================
    // Readings (any thread).

    float getInputPeak (int side) const noexcept { return load (inputPeak[(size_t) (side & 1)]); }
    float getInputPeakDb (int side) const noexcept;
    float getInputLevelDb (int side) const noexcept { return load (inputLevelDb[(size_t) (side & 1)]); }
    float getTruePeakRaw() const noexcept { return load (truePeakRaw); }
    float getTruePeakMax() const noexcept { return load (truePeakMax); }
    float getTruePeakMaxDb() const noexcept;
    bool isTruePeakOver() const noexcept { return truePeakOver.load (std::memory_order_relaxed); }
    float getOutputSamplePeak() const noexcept { return load (outputSamplePeak); }
    float getOutputSamplePeakDb() const noexcept;
    float getLfePeak() const noexcept { return load (lfePeak); }
    float getLfePeakDb() const noexcept;
    float getTrimPeak() const noexcept { return load (trimPeak); }
    float getTrimPeakDb() const noexcept;
    float getFoldDownTruePeak() const noexcept { return loudness.getFoldDownTruePeak(); }
    float getFoldDownTruePeakDb() const noexcept;
    float getCorrelation() const noexcept { return load (correlation); }
    float getSustainedGrDb() const noexcept { return load (sustainedGrDb); }
    float getPeakGrHeldDb() const noexcept { return load (peakGrHeldDb); }
    float getGrMaxDb() const noexcept { return load (grMaxDb); }
    bool isGripActive() const noexcept { return gripActive.load (std::memory_order_relaxed); }
    double getHostTempoBpm() const noexcept { return hostTempoBpm.load (std::memory_order_relaxed); }

private:
    static float load (const std::atomic<float>& a) noexcept { return a.load (std::memory_order_relaxed); }
    static void store (std::atomic<float>& a, float v) noexcept { a.store (v, std::memory_order_relaxed); }

    void clearPeakMaxima() noexcept;

    LoudnessMeter loudness;
    CorrelationMeter correlationMeter;
    GripHold gripHold;
    InputLevelMeter inputLevel;

    std::vector<int> lfeChannels;
    bool blockActive = false, previousBlockActive = false;   // audio thread
    float trimPreviousDb = 0.0f;   // audio thread

    std::array<std::atomic<float>, 2> inputPeak { { 0.0f, 0.0f } };
    std::array<std::atomic<float>, 2> inputLevelDb { { -140.0f, -140.0f } };
    std::atomic<float> truePeakRaw { 0.0f }, truePeakMax { 0.0f };
    std::atomic<bool> truePeakOver { false };
    std::atomic<float> outputSamplePeak { 0.0f }, lfePeak { 0.0f }, trimPeak { 0.0f };
    std::atomic<float> correlation { 1.0f };
    std::atomic<float> sustainedGrDb { 0.0f }, peakGrHeldDb { 0.0f }, grMaxDb { 0.0f };
    std::atomic<bool> gripActive { false };
    std::atomic<float> stripSkyNowDb { 0.0f }, stripGripAccumulatorDb { 0.0f };
    std::atomic<double> hostTempoBpm { 0.0 };
};
