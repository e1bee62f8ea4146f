#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "ChannelMap.h"

/** The processor's bridge from JUCE's channel sets to the meter's ChannelMap. */
namespace ChannelMapFromLayout
{
/** The map position of a JUCE channel type (ChannelMap::none for types the meter does not place). */
ChannelMap::Position positionOf (juce::AudioChannelSet::ChannelType type) noexcept;

/** The map of a layout, by the type of each channel. */
ChannelMap build (const juce::AudioChannelSet& layout);
}
