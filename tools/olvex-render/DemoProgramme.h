#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A short piece of music made in code, so the renderer can show what the limiter does without
    any file at hand: 30 s of stereo at 48 kHz, 120 bpm, with kick, snare and hi-hat transients,
    a bass line and pad chords; 0-10 s at normal level, 10-20 s a loud, dense section peaking just
    under full scale, 20-30 s a quiet breakdown about 20 dB down. Deterministic (seeded noise). */
namespace DemoProgramme
{
constexpr double sampleRate = 48000.0;
constexpr double lengthSeconds = 30.0;
constexpr int numChannels = 2;

juce::AudioBuffer<float> generate();
}   // namespace DemoProgramme
