#pragma once

#include "PluginProcessor.h"

#include <memory>

/** A processor set up the way a host sets one up before it plays: created under a wrapper type,
    given a state, a bus layout, a sample rate and a block size, then prepared. The renderer, the
    tests and the benchmarks all make theirs here. Call on the message thread. */
namespace PreparedProcessor
{
struct Setup
{
    juce::AudioChannelSet layout = juce::AudioChannelSet::stereo();
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined;
    const juce::MemoryBlock* state = nullptr;   // a state chunk restored before the layout is set
    bool nonRealtime = false;
};

/** Always a prepared processor; layoutAccepted (when given) tells whether it took the layout
    (a refused layout leaves it on the one it had). */
std::unique_ptr<PluginProcessor> make (const Setup& setup, bool* layoutAccepted = nullptr);
}
