#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterTable.h"

/** The processor's parameters, made from ParameterTable's rows. */
namespace ParameterLayout
{
/** One parameter per row, in table order; the host meter row only when withHostMeter. */
juce::AudioProcessorValueTreeState::ParameterLayout create (bool withHostMeter);

/** The parameter IDs create() makes, in order. */
std::vector<juce::String> idsOf (bool withHostMeter);
}
