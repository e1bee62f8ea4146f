#pragma once

#include "gui/PhosphorTheme.h"

/** The TRIM knob's own face: a glowing double ring, a value arc that grows from straight up
    (0 dB) towards the knob's end, a zero tick and a pointer. The scale is drawn so that the low end
    is at -135 degrees and the high end at +135, whatever the range's asymmetry. */
class TrimKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit TrimKnobLookAndFeel (PhosphorTheme& t) :
        theme (&t)
    {
    }

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    /** The pointer angle in radians (clockwise from straight up) for a value in [lo, hi]. */
    static float pointerAngle (double value, double lo, double hi) noexcept;

private:
    PhosphorTheme* theme;
};
