#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The channel layouts the plug-in accepts (the same set on input and output), with the names the
    editor and the renderer use for them. */
namespace BusLayouts
{
struct NamedLayout
{
    const char* name;
    juce::AudioChannelSet set;
};

/** mono, stereo, lcr, quad, 5.1, 7.1, 5.1.2, 5.1.4, 7.1.2, 7.1.4, 9.1.6, in the order they are tested. */
const std::vector<NamedLayout>& all();

/** True for one of the fixed layouts, or any 16-channel set that has an LFE channel. */
bool isSupportedSet (const juce::AudioChannelSet& set);

/** The display name of a supported set ("" when unsupported); a 16-channel set with an LFE is "9.1.6". */
juce::String nameOf (const juce::AudioChannelSet& set);

/** The set for a display name, or a disabled set when the name is unknown. */
juce::AudioChannelSet fromName (const juce::String& name);

/** The first supported layout with that many channels, or a disabled set. */
juce::AudioChannelSet defaultForChannelCount (int numChannels);
}
