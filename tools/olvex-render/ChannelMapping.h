#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

/** Which plug-in layout a file is rendered in, and which bus channel each file channel feeds.

    Files name their speakers in WAV terms: a WAVE_FORMAT_EXTENSIBLE channel mask, whose set bits
    give the speakers of the channels in order, or, without a mask, the standard WAV speaker order
    (the order of the mask bits). The plug-in's buses use JUCE's channel types, which differ where
    the two worlds name the surrounds differently: the WAV "back" pair is the rear surround pair in
    7.x and 9.x layouts and the surround pair in 5.x and quad, where a "side" pair is taken as the
    surrounds too; the WAV top-front pair is the top-side pair of a x.x.2 layout. Speakers WAV has
    no bit for (wides, the top sides of 9.1.6) sit where the usual convention puts them: wides in
    the front-of-centre slots, 9.1.6's top sides after every WAV speaker. */
namespace ChannelMapping
{
struct Plan
{
    juce::AudioChannelSet layout;   // the plug-in's bus layout
    juce::String layoutName;   // "5.1", "7.1.4", ...
    std::vector<int> busChannelOfFileChannel;
    bool fromMask = false;   // the file's channel mask decided the mapping
    bool maskIncomplete = false;   // some channels were not named by the mask and were
                                   // taken in standard order
};

/** The WAV speaker slot (mask bit) of a bus speaker in the given layout; slots from 18 up have no
    WAV bit and only order the speakers without one. */
int wavSlotOf (juce::AudioChannelSet::ChannelType busType, const juce::AudioChannelSet& layout);

/** The layout's bus channel indices in standard WAV speaker order (file position -> bus index). */
std::vector<int> standardWavOrder (const juce::AudioChannelSet& layout);

/** Maps a file to a layout. layoutName may be empty (inferred: from the mask when it fits one
    layout of that channel count, else the first layout with that count). Returns an error text
    (one line) or an empty string. */
juce::String plan (int numFileChannels, std::optional<juce::uint32> channelMask,
                   const juce::String& layoutName, Plan& result);

/** The channel counts the plug-in accepts, for messages: "1, 2, 3, 4, 6, 8, 10, 12 or 16". */
juce::String supportedChannelCounts();
}   // namespace ChannelMapping
