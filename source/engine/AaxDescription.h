#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include "AaxDeclarations.h"   // generated from cmake/AaxConfig.cmake

/** What the plug-in declares to an AAX host, in one place for code: the values of the build
    configuration (olvex::aax) and the stem formats, one per layout isBusesLayoutSupported accepts,
    input equal to output. JUCE's AAX wrapper builds its description from the same sources: the
    JucePlugin_* definitions of juce_add_plugin, the processor's layouts, its meter parameter and
    its latency. */
namespace AaxDescription
{
struct StemFormat
{
    const char* layoutName;   ///< as in BusLayouts
    const char* stemFormatName;   ///< the AAX SDK's AAX_EStemFormat for the layout
    juce::AudioChannelSet set;
    bool declaredByJuceWrapper;   ///< JUCE 7.0.5's AAX wrapper has this stem format in its list
};

/** One entry per accepted layout, in the order BusLayouts tests them. */
const std::vector<StemFormat>& stemFormats();
}
