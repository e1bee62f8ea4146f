/*
 * Builds a PluginProcessor the way a host would: tagged with the setup's wrapper type, restored
 * from an optional state, given one matching input and output layout, then given its rate and
 * block size and prepared, in that order.
 */
#include "PreparedProcessor.h"

namespace PreparedProcessor
{
std::unique_ptr<PluginProcessor> make (const Setup& setup, bool* layoutAccepted)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (setup.wrapper);
    auto processor = std::make_unique<PluginProcessor>();
    // Puts the type back so that later constructions are not tagged with this setup's wrapper.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    if (setup.state != nullptr)
        processor->setStateInformation (setup.state->getData(), (int) setup.state->getSize());

    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (setup.layout);
    buses.outputBuses.add (setup.layout);
    const bool accepted = processor->setBusesLayout (buses);
    if (layoutAccepted != nullptr)
        *layoutAccepted = accepted;

    processor->setNonRealtime (setup.nonRealtime);
    processor->setRateAndBufferSizeDetails (setup.sampleRate, setup.blockSize);
    processor->prepareToPlay (setup.sampleRate, setup.blockSize);
    return processor;
}
}
