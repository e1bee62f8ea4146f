/*
 * Gives the metering and output-stage tests a prepared PluginProcessor, made by ProcessorHarness,
 * with a FakePlayHead attached. Rig fills its double buffer from a SignalFunction and calls
 * processBlock one block at a time. It counts elapsed samples, so each signal stays continuous
 * across blocks. tone, onChannel and silence build the signals; set, meters and loudness reach the
 * processor's parameters and readings.
 */
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include "support/ProcessorHarness.h"

/** A prepared processor with a controllable play head, fed block by block with a signal
    function, for the metering and output-stage tests. */
namespace MeterRig
{
/** A host transport the test drives. */
struct FakePlayHead : juce::AudioPlayHead
{
    /* Tests change these between blocks while getPosition, a const method, reads them. */
    std::atomic<bool> hasPosition { true }, playing { true };
    std::atomic<double> bpm { 120.0 };

    juce::Optional<PositionInfo> getPosition() const override
    {
        /* With hasPosition false the host reports no position at all. */
        if (! hasPosition.load())
            return {};

        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setBpm (bpm.load());
        return info;
    }
};

/** sample (channel, sample index since the start) */
using SignalFunction = std::function<double (int, long)>;

inline SignalFunction tone (double dbfs, double hz = 1000.0, double sampleRate = 48000.0)
{
    /* Converts dBFS to a peak amplitude: -10 dB gives about 0.316. */
    const double a = std::pow (10.0, dbfs / 20.0);
    return [a, hz, sampleRate] (int, long t)
    { return a * std::sin (2.0 * 3.14159265358979323846 * hz * (double) t / sampleRate); };
}

inline SignalFunction onChannel (int channel, SignalFunction f)
{
    /* Every other channel gets 0, whatever f would return. */
    return [channel, f] (int ch, long t)
    { return ch == channel ? f (ch, t) : 0.0; };
}

inline SignalFunction silence()
{
    return [] (int, long)
    { return 0.0; };
}

struct Rig
{
    std::unique_ptr<PluginProcessor> processor;
    FakePlayHead playHead;
    juce::AudioBuffer<double> buffer;
    juce::MidiBuffer midi;
    int blockSize;
    long time = 0;

    explicit Rig (juce::AudioChannelSet layout = juce::AudioChannelSet::stereo(), int block = 480,
                  juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined) :
        processor (ProcessorHarness::make (layout, 48000.0, block, wrapper)),
        buffer (layout.size(), block),
        blockSize (block)
    {
        processor->setPlayHead (&playHead);
    }

    /* playHead is declared after processor, so it is destroyed first; detaching here keeps the
       processor from holding a dangling pointer during destruction. */
    ~Rig() { processor->setPlayHead (nullptr); }

    PluginProcessor& operator*() { return *processor; }
    PluginProcessor* operator->() { return processor.get(); }
    const MeterBank& meters() const { return processor->getMeters(); }
    const LoudnessMeter& loudness() const { return processor->getMeters().getLoudness(); }

    void set (const char* id, float plainValue) { ProcessorHarness::setParameter (*processor, id, plainValue); }

    /** One block; the buffer keeps the processed output afterwards. */
    void block (const SignalFunction& f)
    {
        /* Samples are taken at absolute time, so after the call rig.time - blockSize + i addresses
           the block just processed. */
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, f (ch, time + i));
        time += blockSize;
        processor->processBlock (buffer, midi);
    }

    void run (double seconds, const SignalFunction& f)
    {
        /* Rounds to whole blocks: 0.49 s is 49 blocks of 480 and 0.11 s is 11. */
        const long blocks = std::lround (seconds * 48000.0 / blockSize);
        for (long b = 0; b < blocks; ++b)
            block (f);
    }

    /** Timer 9 as the message loop would run it. */
    void hostTimer() { processor->timerCallback (PluginProcessor::hostGainReductionTimerId); }
};
}
