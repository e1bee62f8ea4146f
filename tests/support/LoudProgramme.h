#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

/** A seeded, full-band programme as a mastering engineer would push into a limiter: kick and
    snare on a 120 bpm grid, a driven bass, open chords, noise hats; every channel different,
    normalised to a sample peak of 0 dBFS. */
namespace LoudProgramme
{
template <typename Sample>
inline juce::AudioBuffer<Sample> make (int numChannels, double sampleRate, double seconds, unsigned seed = 2024u)
{
    const int length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<Sample> buffer (numChannels, length);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> white (-1.0, 1.0);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        double hatState = 0.0, kickPhase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            const double beat = std::fmod (t, 0.5);
            const double offBeat = std::fmod (t + 0.25, 0.5);
            const double bar = std::fmod (t, 2.0);

            // Kick: a falling sine sweep; snare: noise and a tone on 2 and 4.
            kickPhase += twoPi * (45.0 + 110.0 * std::exp (-beat * 40.0)) / sampleRate;
            const double kick = 0.9 * std::exp (-beat * 9.0) * std::sin (kickPhase);
            const bool snareBeat = bar >= 0.5 && bar < 1.0 ? true : bar >= 1.5;
            const double snareTime = std::fmod (t, 1.0) - 0.5;
            const double snare = snareBeat && snareTime >= 0.0
                                     ? std::exp (-snareTime * 18.0) * (0.5 * white (rng) + 0.3 * std::sin (twoPi * 190.0 * t))
                                     : 0.0;

            // Hats: the difference of white noise (a first-order high pass), on the off-beats.
            const double w = white (rng);
            const double hat = 0.35 * std::exp (-offBeat * 60.0) * (w - hatState);
            hatState = w;

            // Bass: a soft-clipped saw; chords: three tones with a few harmonics.
            const double bassFreq = bar < 1.0 ? 55.0 : 73.42;
            const double saw = 2.0 * std::fmod (bassFreq * t, 1.0) - 1.0;
            const double bass = 0.45 * std::tanh (2.0 * saw);
            double chord = 0.0;
            for (const double f : { 261.63, 329.63, 392.0 })
                for (int h = 1; h <= 4; ++h)
                    chord += 0.07 / h * std::sin (twoPi * f * h * t + ch + h);

            d[i] = (Sample) (kick + snare + hat + bass + chord + 0.02 * white (rng));
        }
    }

    buffer.applyGain ((Sample) (1.0 / buffer.getMagnitude (0, length)));
    return buffer;
}
}   // namespace LoudProgramme
