#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

#include "ABSlotManager.h"
#include "ParameterTable.h"
#include "dsp/InterSamplePeakEstimator.h"
#include "dsp/Oversampler.h"
#include "OutputCeilingGuard.h"
#include "StabilizerEngine.h"
#include "VOZGainReductionExtension.h"
#include "metering/ChannelMap.h"
#include "metering/GRSample.h"
#include "metering/MeterBank.h"

/** The object the host creates for each plug-in instance: parameters and their mirrors, the bus
    layouts, the double-precision processing road, the state and the processor timers. The DSP
    itself lives in plain classes that this processor owns and wires together. */
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer,
                        public juce::VST3ClientExtensions
{
public:
    /** Each parameter has an atomic mirror, indexed by its row in ParameterTable. */
    using Mirror = ParameterTable::Index;

    static constexpr int presetTimerId = 0;
    static constexpr int hostGainReductionTimerId = 9;

    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "T73 Olvex"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override {}

    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    /** The multi-timer's start and stop, which also keep a flag telling whether the preset timer
        runs: parameterChanged may run on the audio thread, where asking the timer itself would
        take the framework's timer-list lock. */
    void startTimer (int timerID, int intervalInMilliseconds) noexcept;
    void stopTimer (int timerID) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    float getMirror (Mirror m) const noexcept { return paramMirror[(size_t) m].load (std::memory_order_relaxed); }

    /** The channel lists of the prepared layout: read them only while audio is stopped (they are
        rebuilt in prepareToPlay). hasLfe() is the published form for any thread. */
    const std::vector<int>& getMainChannels() const noexcept { return mainChannels; }
    const std::vector<int>& getLfeChannels() const noexcept { return lfeChannels; }

    /** Message thread: where the sky reference's adaptive smoothing time starts (0.3 to 3 s). */
    void setSkyTau (double seconds) noexcept { engine.setSkyTau (seconds); }

    const StabilizerEngine& getEngine() const noexcept { return engine; }

    /** Extra downsampling passes and finally clipped samples of the output guard since the last
        call (audio thread or a stopped engine: for tests and tools). */
    OutputCeilingGuard::Counts takeCeilingGuardCounts() noexcept { return ceilingGuard.takeCounts(); }

    /** Gain-reduction parameter and host extras exist only under these wrappers. */
    static bool wrapperHasGainReductionParameter (const juce::String& wrapperName);

    //==============================================================================
    // JUCE 7's VST3 wrapper looks for these on the processor itself; they all go to the extension.
    int32_t queryIEditController (const Steinberg::TUID queriedIid, void** obj) override { return gainReductionExtension.queryIEditController (queriedIid, obj); }
    int32_t queryIAudioProcessor (const Steinberg::TUID queriedIid, void** obj) override { return gainReductionExtension.queryIAudioProcessor (queriedIid, obj); }
    void setIComponentHandler (Steinberg::FUnknown* handler) override { gainReductionExtension.setIComponentHandler (handler); }
    void setIHostApplication (Steinberg::FUnknown* host) override { gainReductionExtension.setIHostApplication (host); }
    bool getPluginHasMainInput() const override { return gainReductionExtension.getPluginHasMainInput(); }

    juce::VST3ClientExtensions* getVST3ClientExtensions() noexcept { return &gainReductionExtension; }
    VOZGainReductionExtension& getGainReductionExtension() noexcept { return gainReductionExtension; }
    ABSlotManager& getABSlotManager() noexcept { return abSlotManager; }

    //==============================================================================
    // Meters and the output stage (message thread).

    /** Uses the 5.1 fold-down as measurement reference when on and the layout is larger than
        5.1; the accepted value is kept in the state. */
    void setMeterReference51 (bool on);
    bool getMeterReference51() const noexcept { return meterReference51.load (std::memory_order_relaxed); }
    bool getLayoutExceeds51() const noexcept { return layoutExceeds51.load (std::memory_order_relaxed); }
    bool hasLfe() const noexcept { return lfePresent.load (std::memory_order_relaxed); }

    void resetInputPeak (int side) noexcept { meters.resetInputPeak (side); }
    /** Clears the readings of a loudness-panel reset target (0 to 8). */
    void resetReadout (int target) { meters.resetReadout (target); }
    GRSample takeGRStripSample() noexcept { return meters.takeGRStripSample(); }

    /** Moves the captured loudness match into TRIM (once: the integrated readings restart). */
    void commitMatchToTrim();

    bool isMatchFailed() const noexcept { return meters.getLoudness().getMatch().isFailed(); }
    void clearMatchFailed() noexcept { meters.getLoudness().getMatch().clearFailed(); }

    /** The gain reduction last told to the host (timer 9), in dB. */
    float getHostGainReductionDb() const noexcept { return hostGrDb.load (std::memory_order_relaxed); }

    /** Every published reading, for the editor. */
    const MeterBank& getMeters() const noexcept { return meters; }

    /** Extra (non-parameter) properties in the state tree. */
    void setExtraProperty (const juce::var& value, const juce::String& id, const juce::String& childType = "EXTRA");
    juce::Value getExtraPropertyValue (const juce::String& childType, const juce::String& id);

    //==============================================================================
    std::vector<juce::String> parameterIds;
    std::atomic<int> presetModified { 0 };
    std::atomic<bool> pendingModification { false };
    std::atomic<bool> presetTimerRunning { false };
    std::atomic<int> hostRefreshRequested { 0 };
    juce::String wrapperTypeName;
    juce::String versionString;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void buildChannelLists();
    void processEngine (double* const* channels, int numChannels, int numSamples);

    // The metering and output-stage steps of one block (PluginProcessorMetering.cpp).
    void prepareMeters (double sampleRate);
    void meterInput (const double* const* channels, int numChannels, int numSamples) noexcept;
    void processBypassedBlock (double* const* channels, int numChannels, int numSamples) noexcept;
    void processOutputStage (double* const* channels, int numChannels, int numSamples) noexcept;
    void updateMatch (bool on) noexcept;
    void publishHostGainReduction();

    std::array<std::atomic<float>, ParameterTable::count> paramMirror;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    ABSlotManager abSlotManager { parameters };
    VOZGainReductionExtension gainReductionExtension;

    juce::AudioBuffer<double> doubleBuffer;
    std::vector<int> mainChannels, lfeChannels;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    Oversampler oversampler;
    StabilizerEngine engine;
    OutputCeilingGuard ceilingGuard;
    InterSamplePeakEstimator outputInterSamplePeaks;

    MeterBank meters;
    ChannelMap channelMap;
    std::atomic<bool> meterReference51 { false }, layoutExceeds51 { false };
    std::atomic<float> hostGrDb { 0.0f };
    std::atomic<bool> lfePresent { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
