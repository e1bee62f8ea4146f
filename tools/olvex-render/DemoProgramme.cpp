/*
 * Builds a fixed 30-second stereo demo in double precision and returns it as float. Drum hits are
 * placed bar by bar on a sixteenth-note grid. The bass and the three pad voices are then rendered
 * sample by sample with the local Saw, OnePoleLowpass and Decay helpers. Section levels are
 * applied last, and the whole mix is scaled to a -0.3 dBFS peak. The one seeded generator feeds
 * every drum hit in turn, so the order of the hits fixes the noise each one gets.
 */
#include "DemoProgramme.h"

#include <array>
#include <cmath>
#include <random>

namespace DemoProgramme
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double beatSeconds = 0.5;   // 120 bpm
    constexpr double barSeconds = 4 * beatSeconds;

    double midiToHz (int note)
    {
        // Equal temperament with note 69 at 440 Hz; note 45 gives 110 Hz and note 57 gives 220 Hz.
        return 440.0 * std::pow (2.0, (note - 69) / 12.0);
    }

    // Band-limited sawtooth: the naive ramp with a polynomial correction at the wrap.
    struct Saw
    {
        double phase = 0.0;

        double next (double increment)
        {
            // The phase wraps from [0, 1); this assumes increment stays below 1, that is, a pitch
            // under the sample rate.
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;

            double v = 2.0 * phase - 1.0;
            // Within one increment after the wrap, the correction lifts the jump. Right at the
            // wrap, t = 0, the naive -1 minus the correction of -1 gives 0, halfway through the
            // step.
            if (phase < increment)
            {
                const double t = phase / increment;
                v -= t + t - t * t - 1.0;
            }
            else if (phase > 1.0 - increment)
            {
                // Mirror of the case above, for the last increment before the wrap: t runs from -1
                // up to 0, and at t = 0 the correction of 1 brings the naive +1 down to 0.
                const double t = (phase - 1.0) / increment;
                v -= t * t + t + t + 1.0;
            }
            return v;
        }
    };

    struct OnePoleLowpass
    {
        double a = 0.0, z = 0.0;
        // The coefficient is exp(-2 pi fc / fs). For example, 420 Hz at 48 kHz gives a =
        // exp(-0.05498), about 0.9465.
        void setCutoff (double hz, double rate) { a = std::exp (-twoPi * hz / rate); }
        // y = (1 - a) x + a y_prev, which keeps a gain of 1 at DC.
        double process (double x) { return z = (1.0 - a) * x + a * z; }
    };

    // exp (-t / tau) from the start of a note, one multiplication per sample.
    struct Decay
    {
        double value = 0.0, factor = 0.0;

        void start (double tau, double rate)
        {
            value = 1.0;
            // After tau * rate samples the value has fallen to 1/e; next() returns before
            // multiplying, so the first sample of a note is exactly 1.
            factor = std::exp (-1.0 / (tau * rate));
        }

        double next()
        {
            const double v = value;
            value *= factor;
            return v;
        }
    };

    // Level of each section, ramped over 20 ms so the jumps are steps in level rather than clicks.
    double sectionGain (double t)
    {
        auto level = [] (double time)
        {
            if (time < 10.0)
                return juce::Decibels::decibelsToGain (-6.0);
            if (time < 20.0)
                return 1.0;
            return juce::Decibels::decibelsToGain (-13.0);
        };

        constexpr double ramp = 0.02;
        // Only the 20 ms just before each edge ramp, from the old section's level to the new one.
        // Example: at t = 9.99 the position is 0.5, halfway between 0.501 (-6 dB) and 1.0, about
        // 0.75.
        for (double edge : { 10.0, 20.0 })
            if (t >= edge - ramp && t < edge)
                return juce::jmap ((t - (edge - ramp)) / ramp, level (edge - 2 * ramp), level (edge));
        return level (t);
    }

    void addKick (juce::AudioBuffer<double>& out, int start, double rate, double level, std::mt19937& rng)
    {
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        // Hits near the end are cut at the buffer's last sample instead of writing past it.
        const int length = juce::jmin ((int) (0.45 * rate), out.getNumSamples() - start);
        double phase = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            // The pitch sweeps from 155 Hz down towards 45 Hz. Phase is accumulated from the
            // changing frequency rather than computed as freq * t, so the sweep stays continuous.
            const double freq = 45.0 + 110.0 * std::exp (-t / 0.025);   // the pitch drop that makes the thump
            phase += freq / rate;
            const double body = std::sin (twoPi * phase) * std::exp (-t / 0.16);
            const double click = noise (rng) * std::exp (-t / 0.0015) * 0.35;
            const double v = level * (body + click);
            out.addSample (0, start + i, v);
            out.addSample (1, start + i, v);
        }
    }

    void addSnare (juce::AudioBuffer<double>& out, int start, double rate, double level, std::mt19937& rng)
    {
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        const int length = juce::jmin ((int) (0.35 * rate), out.getNumSamples() - start);
        double previous = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double n = noise (rng);
            const double bright = n - 0.6 * previous;   // tilt the noise up, like the snare wires
            previous = n;
            // A 190 Hz tone with a 60 ms decay plus tilted noise with a 110 ms decay; the
            // 0.95/1.05 channel weights below give a slight stereo offset.
            const double v = level * (0.55 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.06) + 0.65 * bright * std::exp (-t / 0.11));
            out.addSample (0, start + i, v * 0.95);
            out.addSample (1, start + i, v * 1.05);
        }
    }

    void addHat (juce::AudioBuffer<double>& out, int start, double rate, double level, std::mt19937& rng)
    {
        std::uniform_real_distribution<double> noise (-1.0, 1.0);
        const int length = juce::jmin ((int) (0.08 * rate), out.getNumSamples() - start);
        double previous = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double n = noise (rng);
            // The first difference of white noise leans it towards high frequencies; with an 18 ms
            // decay the hit lasts 80 ms.
            const double v = level * (n - previous) * std::exp (-t / 0.018);
            previous = n;
            out.addSample (0, start + i, v * 0.8);
            out.addSample (1, start + i, v * 1.2);
        }
    }
}   // namespace

juce::AudioBuffer<float> generate()
{
    const double rate = sampleRate;
    // 30 s at 48 kHz gives 1,440,000 samples.
    const int total = (int) std::lround (lengthSeconds * rate);
    juce::AudioBuffer<double> mix (numChannels, total);
    mix.clear();

    std::mt19937 rng (0x73a1);

    // Am - F - C - G, one chord per bar: roots for the bass, three voices for the pad.
    const std::array<int, 4> roots { 45, 41, 48, 43 };
    const std::array<std::array<int, 3>, 4> chords { { { 57, 60, 64 }, { 57, 60, 65 }, { 55, 60, 64 }, { 55, 59, 62 } } };

    // 30 / 2 s bars gives 15 bars, the last one starting at 28 s.
    const int numBars = (int) std::ceil (lengthSeconds / barSeconds);

    // Drums: kick on 1 and 3 (and the "and" of 2 in the loud part), snare on 2 and 4 from 4 s on
    // (not in the breakdown), eighth-note hats, sixteenths in the loud part.
    for (int bar = 0; bar < numBars; ++bar)
    {
        const double barStart = bar * barSeconds;
        // A bar's section is decided by where it starts: bars starting at 10 to 18 s are loud, and
        // bars from 20 s on are quiet.
        const bool loud = barStart >= 10.0 && barStart < 20.0;
        const bool quiet = barStart >= 20.0;

        for (int sixteenth = 0; sixteenth < 16; ++sixteenth)
        {
            // A sixteenth lasts 0.125 s; sixteenth 6 of the bar starting at 10 s falls at 10.75 s,
            // the "and" of beat 2.
            const double t = barStart + sixteenth * beatSeconds / 4.0;
            const int at = (int) std::lround (t * rate);
            if (at >= total)
                break;

            if (! quiet && (sixteenth == 0 || sixteenth == 8 || (loud && sixteenth == 6)))
                addKick (mix, at, rate, 0.9, rng);

            if (! quiet && barStart >= 4.0 && (sixteenth == 4 || sixteenth == 12))
                addSnare (mix, at, rate, 0.7, rng);

            // Even sixteenths are the eighth-note hats; the loud part adds the odd ones. Off-beat
            // eighths (2, 6, 10, 14) get 0.3, the rest 0.18, and the quiet part halves both.
            if ((sixteenth % 2 == 0) || loud)
                addHat (mix, at, rate, (sixteenth % 4 == 2 ? 0.3 : 0.18) * (quiet ? 0.5 : 1.0), rng);
        }
    }

    // Bass: the chord's root in eighth notes, a low-passed sawtooth with a plucked envelope.
    {
        Saw saw;
        OnePoleLowpass lp1, lp2;
        lp1.setCutoff (420.0, rate);
        lp2.setCutoff (420.0, rate);
        Decay attack, body;
        double increment = 0.0;
        int currentNote = -1;

        for (int i = 0; i < total; ++i)
        {
            const double t = i / rate;
            // A new note starts at each eighth (0.25 s). Example: t = 0.75 s is eighth 3 of bar 0,
            // so the root 45 is raised an octave to 57, which is 220 Hz.
            const int eighth = (int) (t / (beatSeconds / 2.0));
            if (eighth != currentNote)
            {
                currentNote = eighth;
                const int bar = (int) (t / barSeconds);
                increment = midiToHz (roots[(size_t) (bar % 4)] + (eighth % 4 == 3 ? 12 : 0)) / rate;
                attack.start (0.003, rate);
                body.start (0.12, rate);
            }
            // (1 - attack) rises from 0 within a few milliseconds, so notes start without a click;
            // body then decays towards a floor of 0.35.
            const double env = (1.0 - attack.next()) * (0.35 + 0.65 * body.next());
            // Two one-pole stages in series give a steeper roll-off above 420 Hz than one stage
            // alone.
            const double v = 0.42 * env * lp2.process (lp1.process (saw.next (increment)));
            mix.addSample (0, i, v);
            mix.addSample (1, i, v);
        }
    }

    // Pad: each chord voice as two detuned sawtooths spread across the stereo image, low-passed.
    for (int voice = 0; voice < 3; ++voice)
    {
        std::array<Saw, 2> saws;
        // Starting the second sawtooth at another phase keeps the pair from beginning in unison.
        saws[1].phase = 0.37;
        OnePoleLowpass lpLeft, lpRight;
        lpLeft.setCutoff (1800.0, rate);
        lpRight.setCutoff (1800.0, rate);
        // The pan values are -0.35, 0 and +0.35 for voices 0, 1 and 2.
        const double pan = (voice - 1) * 0.35;
        Decay attack, swell;
        double hz = 0.0;
        int currentBar = -1;

        for (int i = 0; i < total; ++i)
        {
            const int bar = (int) (i / rate / barSeconds);
            if (bar != currentBar)
            {
                currentBar = bar;
                hz = midiToHz (chords[(size_t) (bar % 4)][(size_t) voice]);
                attack.start (0.06, rate);
                swell.start (0.5, rate);
            }
            const double env = (1.0 - attack.next()) * (0.7 + 0.3 * swell.next());
            // The +0.3% and -0.3% detune makes the two sawtooths beat slowly against each other.
            const double a = saws[0].next (hz * 1.003 / rate);
            const double b = saws[1].next (hz * 0.997 / rate);
            const double v = 0.075 * env;
            // Each side takes one sawtooth weighted by 1 minus or plus pan, and half of the other.
            mix.addSample (0, i, v * lpLeft.process (a * (1.0 - pan) + b * 0.5));
            mix.addSample (1, i, v * lpRight.process (b * (1.0 + pan) + a * 0.5));
        }
    }

    // Section levels, then the whole piece scaled so its loudest peak sits at -0.3 dBFS.
    for (int i = 0; i < total; ++i)
    {
        const double g = sectionGain (i / rate);
        for (int ch = 0; ch < numChannels; ++ch)
            mix.setSample (ch, i, mix.getSample (ch, i) * g);
    }

    // The largest absolute sample over both channels.
    const double peak = mix.getMagnitude (0, total);
    // A silent mix is left unscaled rather than divided by zero; otherwise the peak lands at about
    // 0.966.
    const double scale = peak > 0.0 ? juce::Decibels::decibelsToGain (-0.3) / peak : 1.0;

    juce::AudioBuffer<float> result (numChannels, total);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double* src = mix.getReadPointer (ch);
        float* dst = result.getWritePointer (ch);
        for (int i = 0; i < total; ++i)
            dst[i] = (float) (src[i] * scale);
    }
    return result;
}
}   // namespace DemoProgramme
