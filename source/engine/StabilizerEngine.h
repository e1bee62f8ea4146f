#pragma once

#include "GripAndFollowerRuns.h"
#include "GripStage.h"
#include "SkyReference.h"
#include "Skyhook.h"

#include <atomic>
#include <vector>

/** The stabilizing limiter: Gain, the sky reference, and at 8x the grip and skyhook stages on
    the main (non-LFE) channels as one linked group.

    The processor drives one block as
        beginBlock -> applyGain -> updateSkyReference -> (upsample) -> processOversampled
    and reads getReadings() afterwards. All storage is sized in prepare(); nothing on that road
    allocates, locks or throws. */
class StabilizerEngine
{
public:
    /** The control values of one block, as the parameter mirrors hold them. */
    struct Controls
    {
        float gainDb = 0.0f;
        float composure = 50.0f;
        float grip = 50.0f;
        float energy = 50.0f;
        float foresight = 50.0f;
        float ceilingDb = -1.0f;
    };

    /** What the meters read after a block. */
    struct Readings
    {
        float sustainedGrDb = 0.0f;   // skyNow, the skyhook's reduction now
        float gripBlockMaxDb = 0.0f;   // the grip stage's largest reduction in the block
        float grMaxCandidateDb = 0.0f;   // skyNow + grip block maximum
        bool gripActive = false;   // grip above 1.5 dB within the last 80 ms
    };

    /** Gripping more than this many dB in a block lights the grip-active indication. */
    static constexpr float gripActiveThresholdDb = 1.5f;
    /** The grip set: at most this many main channels take part in the grip stage. */
    static constexpr int maxGripChannels = 16;

    StabilizerEngine() = default;
    StabilizerEngine (const StabilizerEngine&) = delete;
    StabilizerEngine& operator= (const StabilizerEngine&) = delete;

    void prepare (double sampleRate, int maximumBlockSize, int numChannels, const std::vector<int>& mainChannels);

    /** Every state back to its prepared value; the sky reference time returns to 1 s and a
        pending setSkyTau request is dropped. */
    void reset() noexcept;

    /** From any thread: the sky reference time to start adapting from (0.3 to 3 s). The audio
        thread takes it over at the start of its next block. */
    void setSkyTau (double seconds) noexcept;

    /** Takes the block's controls and any pending sky reference time. */
    void beginBlock (const Controls& controls) noexcept;

    /** Gain on every channel (LFE included). */
    void applyGain (double* const* channels, int numChannels, int n) noexcept;

    /** Adapts the sky reference time and runs the detector over the gained base-rate block. */
    void updateSkyReference (const double* const* channels, int numChannels, int n) noexcept;

    /** Grip, then skyhook, on the main channels of the 8x block (8n samples per channel), then
        the block's readings. currentSampleRate is the host's base rate. */
    void processOversampled (double* const* channels, int numChannels, int n, double currentSampleRate) noexcept;

    /** Any thread: the readings the audio thread published after its last block (or the cleared
        ones after reset()). */
    Readings getReadings() const noexcept
    {
        Readings r;
        r.sustainedGrDb = publishedSustainedGrDb.load (std::memory_order_relaxed);
        r.gripBlockMaxDb = publishedGripBlockMaxDb.load (std::memory_order_relaxed);
        r.grMaxCandidateDb = publishedGrMaxCandidateDb.load (std::memory_order_relaxed);
        r.gripActive = publishedGripActive.load (std::memory_order_relaxed);
        return r;
    }

    /** The grip and follower run loop in each instruction-set form this CPU runs (widest first).
        prepare() picks the widest; tests run them all. */
    using RecursionForm = GripAndFollowerRuns::Form;
    static std::vector<RecursionForm> recursionFormsForThisCpu() { return GripAndFollowerRuns::formsForThisCpu(); }
    void useRecursionForm (const RecursionForm& form) noexcept { runGripAndFollower = form.run; }

    const SkyReference& getSkyReference() const noexcept { return skyReference; }
    const GripStage& getGripStage() const noexcept { return grip; }
    const Skyhook& getSkyhook() const noexcept { return skyhook; }
    int getGripActiveHold() const noexcept { return gripActiveHold; }
    const std::vector<int>& getMainChannels() const noexcept { return mainChannels; }

private:
    void applyReduction (double* const* channels, int numChannels, int n8) noexcept;

    double fs = 0.0;
    int maxBlock = 0;
    int gripActiveReload = 1;
    std::vector<int> mainChannels;
    int gripSetSize = 0;

    SkyReference skyReference;
    GripStage grip;
    Skyhook skyhook;

    // Per 8x sample of a block: the linked envelope, the grip set's own peak (only when the set
    // is smaller than the main channels), each stage's reduction in dB, and the gains.
    std::vector<double> envelope, gripPeak, gripReduction, skyReduction;
    static constexpr int reductionChunk = 512;   // gains are made and applied this many 8x samples at a time
    std::vector<double> gains;   // one chunk
    RunPowers runPowers;
    GripAndFollowerRuns::Runner runGripAndFollower = nullptr;
    Reduction::Summary gripSummary, skySummary;

    Controls controls;
    double foresight = 0.0, composure = 0.0, energy = 0.0, gripAmount = 0.0;
    int gripActiveHold = 0;

    // The readings, one atomic word each (relaxed: none of them orders other data).
    void publish (const Readings& r) noexcept;
    std::atomic<float> publishedSustainedGrDb { 0.0f }, publishedGripBlockMaxDb { 0.0f }, publishedGrMaxCandidateDb { 0.0f };
    std::atomic<bool> publishedGripActive { false };

    static constexpr double noRequest = -1.0;
    std::atomic<double> pendingSkyTau { noRequest };
};
