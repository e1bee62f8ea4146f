#include "PluginProcessor.h"

#include <limits>

#include "BusLayouts.h"
#include "CeilingClipper.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "PluginState.h"
#include "StartupState.h"
#include "gui/PluginEditor.h"

namespace
{
juce::String wrapperDescription (juce::AudioProcessor::WrapperType type)
{
    return juce::AudioProcessor::getWrapperTypeDescription (type);
}
}

//==============================================================================
PluginProcessor::PluginProcessor() :
    AudioProcessor (BusesProperties()
                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    paramMirror {},
    parameters (*this, &undoManager, "T73Olvex", ([this]
                                                  {
              for (const auto& row : ParameterTable::rows)
                  paramMirror[(size_t) row.index].store (row.defaultValue);
              wrapperTypeName = wrapperDescription (wrapperType);
              return createParameterLayout(); }()))
{
    for (const auto& id : parameterIds)
        parameters.addParameterListener (id, this);

    // A fresh instance starts from the user's Default preset; under AAX the editor does this when
    // it is first opened.
    if (wrapperType != wrapperType_AAX)
        if (auto loadStartupState = StartupState::getLoader())
            loadStartupState (*this);

    setProcessingPrecision (doublePrecision);
    versionString = OLVEX_VERSION_STRING;
    setLatencySamples (Oversampler::latencySamples);
}

PluginProcessor::~PluginProcessor()
{
    stopTimer (presetTimerId);
    stopTimer (hostGainReductionTimerId);

    for (const auto& id : parameterIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
bool PluginProcessor::wrapperHasGainReductionParameter (const juce::String& wrapperName)
{
    // The framework calls the Audio Unit wrappers "AU" and "AUv3"; older builds said "AudioUnit".
    return wrapperName == "AAX" || wrapperName == "VST3"
           || wrapperName == "AudioUnit" || wrapperName == "AudioUnitv3"
           || wrapperName == "AU" || wrapperName == "AUv3";
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    const bool withHostMeter = wrapperHasGainReductionParameter (wrapperTypeName);
    parameterIds = ParameterLayout::idsOf (withHostMeter);
    return ParameterLayout::create (withHostMeter);
}

//==============================================================================
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return parameters.getParameter (ParameterIds::bypass);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    return in == out && ! in.isDisabled() && BusLayouts::isSupportedSet (in);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    using namespace ParameterIds;

    // The gain-reduction meter is written by timer 9 itself; it is no edit of the preset.
    if (presetTimerRunning.load (std::memory_order_relaxed) && parameterID != bypass && parameterID != gainReduction)
        pendingModification.store (true);

    // MATCH captures or releases on the way; the meter row is written by timer 9 and has no mirror to keep.
    if (parameterID == match)
    {
        updateMatch (newValue > 0.5f);
        return;
    }

    for (const auto& row : ParameterTable::rows)
    {
        if (row.kind != ParameterTable::Kind::hostMeter && parameterID == row.id)
        {
            paramMirror[(size_t) row.index].exchange (newValue);
            return;
        }
    }
}

void PluginProcessor::startTimer (int timerID, int intervalInMilliseconds) noexcept
{
    if (timerID == presetTimerId)
        presetTimerRunning.store (true, std::memory_order_relaxed);
    juce::MultiTimer::startTimer (timerID, intervalInMilliseconds);
}

void PluginProcessor::stopTimer (int timerID) noexcept
{
    juce::MultiTimer::stopTimer (timerID);
    if (timerID == presetTimerId)
        presetTimerRunning.store (false, std::memory_order_relaxed);
}

void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == presetTimerId)
    {
        if (pendingModification.exchange (false))
        {
            setExtraProperty (1, ExtraIds::redDotState);
            presetModified.store (1);
        }
    }
    else if (timerID == hostGainReductionTimerId)
    {
        publishHostGainReduction();
    }
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::write (parameters, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    PluginState::restore (parameters, data, sizeInBytes);
}

void PluginProcessor::setExtraProperty (const juce::var& value, const juce::String& id, const juce::String& childType)
{
    PluginState::setExtraProperty (parameters, value, id, childType);
}

juce::Value PluginProcessor::getExtraPropertyValue (const juce::String& childType, const juce::String& id)
{
    return PluginState::getExtraPropertyValue (parameters, childType, id);
}

//==============================================================================
void PluginProcessor::buildChannelLists()
{
    // Audio is stopped here; the editor reads only what is published at the end.
    mainChannels.clear();
    lfeChannels.clear();

    const auto layout = getChannelLayoutOfBus (true, 0);

    // By type, never by position: JUCE orders a layout's channels by type, so 7.1.4 is not "7.1 then tops".
    for (int i = 0; i < layout.size(); ++i)
    {
        const auto type = layout.getTypeOfChannel (i);
        if (type == juce::AudioChannelSet::LFE || type == juce::AudioChannelSet::LFE2)
            lfeChannels.push_back (i);
        else
            mainChannels.push_back (i);
    }

    if (layout.size() == 0)
    {
        lfeChannels.clear();
        for (int i = 0; i < getTotalNumInputChannels(); ++i)
            mainChannels.push_back (i);
    }
    else if (mainChannels.empty())
    {
        for (int i = 0; i < layout.size(); ++i)
            mainChannels.push_back (i);
    }

    lfePresent.store (! lfeChannels.empty(), std::memory_order_relaxed);
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    jassert (sampleRate > 0.0);
    jassert (maximumExpectedSamplesPerBlock > 0);

    for (const auto& id : parameterIds)
        if (auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());

    buildChannelLists();

    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    preparedChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());

    oversampler.prepare (preparedBlockSize, preparedChannels, sampleRate);
    engine.prepare (sampleRate, preparedBlockSize, preparedChannels, mainChannels);
    ceilingGuard.prepare (preparedBlockSize, preparedChannels);
    outputInterSamplePeaks.prepare (preparedBlockSize, preparedChannels);
    prepareMeters (sampleRate);
    setLatencySamples (oversampler.getLatencySamples());

    if (doubleBuffer.getNumChannels() != preparedChannels || doubleBuffer.getNumSamples() != preparedBlockSize)
        doubleBuffer.setSize (preparedChannels, preparedBlockSize);

    startTimer (hostGainReductionTimerId, 50);
}

void PluginProcessor::releaseResources()
{
    oversampler.reset();
    engine.reset();   // also returns the sky reference time to 1 s
    ceilingGuard.reset();
    outputInterSamplePeaks.reset();
    meters.fullReset();
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1 || preparedBlockSize < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const int numChannels = juce::jmin (buffer.getNumChannels(), doubleBuffer.getNumChannels());

    // The work buffer holds the prepared maximum; longer blocks go through it in pieces.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int n = juce::jmin (preparedBlockSize, numSamples - start);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* src = buffer.getReadPointer (ch, start);
            double* dst = doubleBuffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
                dst[i] = (double) src[i];
        }

        processEngine (doubleBuffer.getArrayOfWritePointers(), numChannels, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double* src = doubleBuffer.getReadPointer (ch);
            float* dst = buffer.getWritePointer (ch, start);
            for (int i = 0; i < n; ++i)
                dst[i] = (float) src[i];
        }
    }

    for (int ch = numChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1 || preparedBlockSize < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const int numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    std::array<double*, 64> pieceChannels {};
    const int usable = juce::jmin (numChannels, (int) pieceChannels.size());

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int n = juce::jmin (preparedBlockSize, numSamples - start);
        for (int ch = 0; ch < usable; ++ch)
            pieceChannels[(size_t) ch] = buffer.getWritePointer (ch, start);

        processEngine (pieceChannels.data(), usable, n);
    }

    for (int ch = usable; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
}

void PluginProcessor::processEngine (double* const* channels, int numChannels, int numSamples)
{
    // Output channels beyond the input's carry nothing of ours.
    const int numInputs = juce::jmin (numChannels, getTotalNumInputChannels());
    for (int ch = numInputs; ch < numChannels; ++ch)
        std::fill (channels[ch], channels[ch] + numSamples, 0.0);

    if (numSamples < 1 || numInputs < 1)
        return;

    // A non-finite sample from the host would stay in every recursive state (filters, mean
    // squares, followers, the suspension) for good; it is taken in as silence instead.
    for (int ch = 0; ch < numInputs; ++ch)
    {
        double* x = channels[ch];
        for (int i = 0; i < numSamples; ++i)
            x[i] = std::abs (x[i]) <= std::numeric_limits<double>::max() ? x[i] : 0.0;
    }

    // Activity, input loudness and peaks from the raw input, the measurement reference.
    meterInput (channels, numInputs, numSamples);

    StabilizerEngine::Controls controls;
    controls.gainDb = getMirror (ParameterTable::gain);
    controls.composure = getMirror (ParameterTable::composure);
    controls.grip = getMirror (ParameterTable::grip);
    controls.energy = getMirror (ParameterTable::energy);
    controls.foresight = getMirror (ParameterTable::foresight);
    controls.ceilingDb = getMirror (ParameterTable::ceiling);
    const bool bypassed = getMirror (ParameterTable::bypass) > 0.5f;

    if (bypassed)
    {
        processBypassedBlock (channels, numInputs, numSamples);
        return;
    }

    engine.beginBlock (controls);

    // Gain on every channel.
    engine.applyGain (channels, numInputs, numSamples);
    meters.measureInputLevel (channels, numInputs, numSamples);

    // The sky reference at the base rate.
    engine.updateSkyReference (channels, numInputs, numSamples);

    // Up to 8x.
    double* const* up = oversampler.upsample (channels, numInputs, numSamples);

    // Grip and skyhook on the main channels.
    engine.processOversampled (up, numInputs, numSamples, getSampleRate());

    const auto readings = engine.getReadings();
    meters.updateGainReduction (readings.sustainedGrDb, readings.gripBlockMaxDb, readings.gripActive, numSamples);

    // The ceiling clipper and the way down, a channel at a time while its 8x samples are in the
    // cache; the guard keeps what comes down under the ceiling, between samples too. The true
    // peak is the larger of the 8x samples the output is made of and the output's own
    // inter-sample peaks (TRIM comes later).
    double truePeak = 0.0;
    for (int ch = 0; ch < numInputs; ++ch)
    {
        truePeak = std::max (truePeak, CeilingClipper::process (up + ch, 1, numSamples * Oversampler::factor, (double) controls.ceilingDb));
        ceilingGuard.downsampleChannel (oversampler, ch, channels[ch], numSamples, (double) controls.ceilingDb);
    }
    truePeak = std::max (truePeak, outputInterSamplePeaks.process (channels, numInputs, numSamples, truePeak));
    meters.measureTruePeak (truePeak);

    processOutputStage (channels, numInputs, numSamples);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
