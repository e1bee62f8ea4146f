/*
 * Draws the TRIM dial on a fixed ±135 degree scale with zero straight up, ignoring the slider's
 * rotary angles. pointerAngle maps a value onto that scale, and drawRotarySlider draws the rings,
 * value arc, zero tick, pointer and hub on a 56-unit grid scaled to the square that fits the
 * bounds.
 */
#include "TrimKnobLookAndFeel.h"

#include <cmath>

float TrimKnobLookAndFeel::pointerAngle (double v, double lo, double hi) noexcept
{
    // Positive values scale against hi and negative ones against |lo|: with lo -24 and hi 12, 6
    // gives 67.5 degrees and -12 gives -67.5. A zero end yields 0.
    const double n = v >= 0.0 ? (hi != 0.0 ? v / hi : 0.0) : (lo != 0.0 ? v / std::abs (lo) : 0.0);
    return juce::degreesToRadians ((float) (135.0 * n));
}

void TrimKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float proportion, float, float, juce::Slider& slider)
{
    const double lo = slider.getMinimum(), hi = slider.getMaximum();
    // The value is rebuilt linearly from the proportion before it is mapped.
    const float a = pointerAngle (lo + (hi - lo) * (double) proportion, lo, hi);

    const bool green = theme->getType() == PhosphorThemeType::P1Green;
    const juce::Colour A (green ? 0xFF3AB03Au : 0xFFC49020u);
    const juce::Colour B (green ? 0xBF2A9A2Au : 0xBFA87618u);
    const juce::Colour C (green ? 0x4C4CC04Cu : 0x4CD4951Cu);
    const juce::Colour D (green ? 0xFFA8F0A8u : 0xFFFFD181u);

    const float S = (float) juce::jmin (width, height);
    const juce::Point<float> o ((float) x + ((float) width - S) / 2.0f, (float) y + ((float) height - S) / 2.0f);
    // One grid unit. The dial centre is at (28, 28) units of the square.
    const float u = S / 56.0f;
    const auto c = o + juce::Point<float> (28.0f * u, 28.0f * u);

    const auto circle = [] (juce::Point<float> centre, float radius)
    {
        juce::Path p;
        p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        return p;
    };

    const auto outer = circle (c, 23.0f * u);
    // A wide faint stroke under a narrow bright one gives the ring its glow. The minimum widths
    // keep strokes visible on small dials.
    g.setColour (A.withAlpha ((juce::uint8) 0x4c));
    g.strokePath (outer, juce::PathStrokeType (juce::jmax (2.5f * u, 1.0f)));
    g.setColour (A.withAlpha ((juce::uint8) 0xd9));
    g.strokePath (outer, juce::PathStrokeType (juce::jmax (u, 0.8f)));

    g.setColour (B);
    g.strokePath (circle (o + juce::Point<float> (28.7f * u, 28.7f * u), 19.5f * u), juce::PathStrokeType (juce::jmax (0.8f * u, 0.7f)));

    // Below half a degree no arc is drawn, so a value of 0 shows no stray dot. A negative angle
    // draws the arc anticlockwise.
    if (std::abs (a) > juce::degreesToRadians (0.5f))
    {
        const auto arcCentre = o + juce::Point<float> (28.35f * u, 28.35f * u);
        juce::Path arc;
        arc.addCentredArc (arcCentre.x, arcCentre.y, 21.25f * u, 21.25f * u, 0.0f, 0.0f, a, true);

        g.setColour (C);
        g.strokePath (arc, juce::PathStrokeType (juce::jmax (4.5f * u, 1.5f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (D.withAlpha ((juce::uint8) 0xcc));
        g.strokePath (arc, juce::PathStrokeType (juce::jmax (2.0f * u, 1.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (D);
    g.drawLine (c.x, o.y + 3.5f * u, c.x, o.y + 7.0f * u, juce::jmax (1.4f * u, 1.0f));

    juce::Path pointer;
    pointer.startNewSubPath (c);
    pointer.lineTo (o.x + 28.7f * u + 19.5f * u * std::sin (a), o.y + 28.7f * u - 19.5f * u * std::cos (a));
    g.strokePath (pointer, juce::PathStrokeType (juce::jmax (1.5f * u, 1.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float dot = juce::jmax (1.6f * u, 0.8f);
    g.setColour (D.withAlpha ((juce::uint8) 0xe6));
    g.fillEllipse (c.x - dot, c.y - dot, 2.0f * dot, 2.0f * dot);
}
