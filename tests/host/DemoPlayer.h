#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Plays the built-in demo programme through a processor on a thread of its own, block by block
    at the pace of real time, as an audio device would. Layouts wider than stereo get the demo
    spread over their channels (fronts, a centre and LFE from the mix, quieter surrounds and
    heights), so that every meter has something to show. */
class DemoPlayer : private juce::Thread
{
public:
    DemoPlayer (juce::AudioProcessor& processor, int blockSize = 512);
    ~DemoPlayer() override;

    void start();
    void stop();

    /** Blocks processed so far. */
    int blocksPlayed() const noexcept { return played.load(); }

private:
    void run() override;
    void fill (juce::AudioBuffer<float>& block, int position) const;

    juce::AudioProcessor& processor;
    const int blockSize;
    juce::AudioBuffer<float> programme;
    std::atomic<int> played { 0 };
};
