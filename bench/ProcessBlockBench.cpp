// Realtime factor of the whole processBlock: seconds of audio processed per second of CPU time
// on one core, reported as the counter "realtime_x".
#include <benchmark/benchmark.h>

#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"
#include "engine/PreparedProcessor.h"
#include "presets/PresetLocations.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace
{
// The figures must not depend on the Default preset of whoever runs the benchmark.
[[maybe_unused]] const bool builtInDefaults = (PresetLocations::setStartFromDefaultPreset (false), true);

constexpr int blockSize = 512;
constexpr double programmeSeconds = 3.0;

/** Programme-like material: a bass line and chords with a slow swell, a hi-hat-like noise
    shimmer and a decaying noise burst on every beat, peaking around -1 dBFS. */
juce::AudioBuffer<double> makeProgramme (int numChannels, double sampleRate)
{
    const int length = (int) (programmeSeconds * sampleRate);
    juce::AudioBuffer<double> buffer (numChannels, length);
    std::mt19937 rng (1234u);
    std::normal_distribution<double> noise (0.0, 1.0);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* d = buffer.getWritePointer (ch);
        double shimmer = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            const double beat = std::fmod (t, 0.5);
            const double swell = 0.75 + 0.25 * std::sin (twoPi * 0.3 * t);
            const double bass = 0.30 * std::sin (twoPi * 55.0 * t + 0.3 * std::sin (twoPi * 0.5 * t));
            const double chord = 0.08 * (std::sin (twoPi * 220.0 * t + ch) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t + 0.5 * ch));
            shimmer = 0.7 * shimmer + 0.3 * noise (rng);
            const double burst = 0.45 * std::exp (-beat * 30.0) * noise (rng);
            d[i] = swell * (bass + chord) + 0.03 * shimmer + burst;
        }
    }

    buffer.applyGain (0.85 / buffer.getMagnitude (0, length));   // peak about -1.4 dBFS
    return buffer;
}

void processBlockRealtime (benchmark::State& state, juce::AudioChannelSet layout, double sampleRate,
                           float gainDb = 6.0f, float grip = 50.0f)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    PreparedProcessor::Setup setup;
    setup.layout = layout;
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;
    auto processor = PreparedProcessor::make (setup);

    // Driven 6 dB into the limiter (the hard cases: 12 dB at Grip 0, where the output guard works most).
    auto* gain = processor->getParameterTree().getParameter (ParameterIds::gain);
    gain->setValueNotifyingHost (gain->convertTo0to1 (gainDb));
    auto* gripParameter = processor->getParameterTree().getParameter (ParameterIds::grip);
    gripParameter->setValueNotifyingHost (gripParameter->convertTo0to1 (grip));

    const int numChannels = layout.size();
    const auto programme = makeProgramme (numChannels, sampleRate);
    juce::AudioBuffer<double> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        if (position + blockSize > programme.getNumSamples())
            position = 0;

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, programme, ch, position, blockSize);

        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
    }

    processor->releaseResources();
    state.counters["realtime_x"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel ((juce::String (numChannels) + " ch, " + juce::String (sampleRate / 1000.0, 1) + " kHz").toStdString());
}
}

/** The slowest block where the output guard works hardest: a full-scale square on all sixteen
    channels of 9.1.6, driven 12 dB into Grip 0, so that nearly every block has overs to correct.
    Reports the mean and the worst single block (after the first second) in microseconds, and
    the worst block against the block's duration (the share of a real-time deadline it takes). */
void worstBlockDenseFullScale (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    constexpr double sampleRate = 48000.0;

    PreparedProcessor::Setup setup;
    setup.layout = juce::AudioChannelSet::create9point1point6();
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;
    auto processor = PreparedProcessor::make (setup);
    auto* gain = processor->getParameterTree().getParameter (ParameterIds::gain);
    gain->setValueNotifyingHost (gain->convertTo0to1 (12.0f));
    auto* grip = processor->getParameterTree().getParameter (ParameterIds::grip);
    grip->setValueNotifyingHost (grip->convertTo0to1 (0.0f));

    const int numChannels = setup.layout.size();
    juce::AudioBuffer<double> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    long long sample = 0;
    int blocks = 0;
    double worst = 0.0, total = 0.0;
    const int settling = (int) (sampleRate / blockSize);

    for (auto _ : state)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, ((sample + i + 7 * ch) / 24) % 2 == 0 ? 1.0 : -1.0);   // 1 kHz
        sample += blockSize;

        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (block, midi);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        benchmark::DoNotOptimize (block.getReadPointer (0));

        if (++blocks > settling)
        {
            worst = std::max (worst, seconds);
            total += seconds;
        }
    }

    processor->releaseResources();
    const int measured = std::max (1, blocks - settling);
    state.counters["mean_us"] = 1.0e6 * total / measured;
    state.counters["worst_us"] = 1.0e6 * worst;
    state.counters["worst_of_deadline"] = worst / (blockSize / sampleRate);
}

BENCHMARK_CAPTURE (processBlockRealtime, Stereo_44k1, juce::AudioChannelSet::stereo(), 44100.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockRealtime, Stereo_48k, juce::AudioChannelSet::stereo(), 48000.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockRealtime, Stereo_96k, juce::AudioChannelSet::stereo(), 96000.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockRealtime, Surround5_1_48k, juce::AudioChannelSet::create5point1(), 48000.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockRealtime, Immersive9_1_6_48k, juce::AudioChannelSet::create9point1point6(), 48000.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockRealtime, Stereo_48k_Grip0_Plus12, juce::AudioChannelSet::stereo(), 48000.0, 12.0f, 0.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockRealtime, Immersive9_1_6_48k_Grip0_Plus12, juce::AudioChannelSet::create9point1point6(), 48000.0, 12.0f, 0.0f)->Unit (benchmark::kMicrosecond);

BENCHMARK (worstBlockDenseFullScale)->UseManualTime()->Iterations (4000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
