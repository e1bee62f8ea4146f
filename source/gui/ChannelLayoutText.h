#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The short name of a channel layout the header shows ("STEREO", "5.1", "7.1.4", "6.0 (6ch)"). */
namespace ChannelLayoutText
{
/** lfeCount is the processor's count of LFE channels in that layout. */
juce::String describe (const juce::AudioChannelSet& layout, int lfeCount);
} // namespace ChannelLayoutText
