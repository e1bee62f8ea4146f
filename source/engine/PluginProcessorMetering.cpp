// The processor's metering and output-stage steps: activity and input metering at the start of a
// block, the bypass branch, TRIM and MATCH after the engine, the match capture and its commit
// into TRIM, and the host gain-reduction value of timer 9.
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

#include "dsp/DecibelGain.h"
#include "ParameterIds.h"
#include "metering/ChannelMapFromLayout.h"
#include "metering/MeterMath.h"

void PluginProcessor::prepareMeters (double sampleRate)
{
    channelMap = ChannelMapFromLayout::build (getChannelLayoutOfBus (true, 0));
    layoutExceeds51.store (channelMap.exceeds51());
    meters.prepare (sampleRate, preparedBlockSize, mainChannels, lfeChannels, channelMap);
}

//==============================================================================
void PluginProcessor::meterInput (const double* const* channels, int numChannels, int numSamples) noexcept
{
    // Active while the host plays, when it tells nothing of its transport, or when a stopped
    // host still feeds signal above -100 dBFS.
    bool active = true;
    double tempo = 0.0;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            if (const auto bpm = position->getBpm())
                tempo = *bpm;

            if (! position->getIsPlaying())
            {
                double peak = 0.0;
                for (int ch = 0; ch < numChannels; ++ch)
                    peak = std::max (peak, MeterMath::channelPeak (channels[ch], numSamples));
                active = peak > 0.00001;
            }
        }
    }

    meters.setHostTempo (tempo);
    meters.beginBlock (active, getMeterReference51() && getLayoutExceeds51());
    meters.measureInput (channels, numChannels, numSamples);
}

void PluginProcessor::processBypassedBlock (double* const* channels, int numChannels, int numSamples) noexcept
{
    // Dry and not delayed: the engine, its latency and the output meters stay out of the way.
    meters.measureInputLevel (channels, numChannels, numSamples);

    if (getMirror (ParameterTable::match) > 0.5f)
        DecibelGain::apply (channels, numChannels, numSamples, meters.getLoudness().getMatch().getBypassGainDb());
}

void PluginProcessor::processOutputStage (double* const* channels, int numChannels, int numSamples) noexcept
{
    meters.measureOutputPeaks (channels, numChannels, numSamples);

    const float trimDb = getMirror (ParameterTable::trim);
    DecibelGain::apply (channels, numChannels, numSamples, trimDb);
    meters.setTrimApplied (trimDb);
    meters.measureTrimPeak (channels, numChannels, numSamples);

    // Loudness is read before MATCH, so engaging MATCH never moves the readings it came from.
    meters.measureOutputLoudness (channels, numChannels, numSamples);
    meters.measureCorrelation (channels, numChannels, numSamples);

    if (getMirror (ParameterTable::match) > 0.5f)
        DecibelGain::apply (channels, numChannels, numSamples, meters.getLoudness().getMatch().getProcessedGainDb());
}

//==============================================================================
void PluginProcessor::updateMatch (bool on) noexcept
{
    auto& loudness = meters.getLoudness();

    if (! on)
    {
        loudness.getMatch().release();
        paramMirror[ParameterTable::match].exchange (0.0f);
        return;
    }

    // Each press captures anew; a refusal leaves the switch on for the editor to drop.
    if (loudness.captureMatch())
    {
        paramMirror[ParameterTable::match].exchange (1.0f);
    }
    else
    {
        paramMirror[ParameterTable::match].exchange (0.0f);
        loudness.getMatch().raiseFailed();
    }
}

void PluginProcessor::commitMatchToTrim()
{
    const float commitDb = meters.getLoudness().matchCommitDb();

    // Nothing to commit unless the engine adds at least 0.05 dB of loudness.
    if (! std::isfinite (commitDb) || commitDb >= -0.05f)
        return;

    auto* trim = parameters.getParameter (ParameterIds::trim);
    if (trim == nullptr)
        return;

    const float current = trim->convertFrom0to1 (trim->getValue());
    trim->setValueNotifyingHost (trim->convertTo0to1 (juce::jlimit (-12.0f, 6.0f, current + commitDb)));

    // One press applies once: the match has to build up again before the next commit.
    meters.getLoudness().requestIntegratedReset();
}

void PluginProcessor::setMeterReference51 (bool on)
{
    const bool accepted = on && getLayoutExceeds51();
    meterReference51.store (accepted);
    setExtraProperty (accepted, ExtraIds::meterRef51);
}

//==============================================================================
void PluginProcessor::publishHostGainReduction()
{
    const float grDb = getMirror (ParameterTable::bypass) > 0.5f ? 0.0f : meters.hostGainReductionDb();
    hostGrDb.store (grDb);
    gainReductionExtension.setHostGainReductionDb (grDb);

    if (auto* parameter = parameters.getParameter (ParameterIds::gainReduction))
    {
        // VST3 hosts draw the value as a linear gain fraction; the others get a curve that spreads
        // 0 to 35 dB over the meter.
        const float normalised = wrapperTypeName == "VST3"
                                     ? juce::jlimit (0.0f, 1.0f, 1.0f - std::pow (10.0f, -grDb / 20.0f))
                                     : std::pow (juce::jlimit (0.0f, 1.0f, grDb / 35.0f), 0.43f);
        parameter->setValueNotifyingHost (normalised);
    }
}
