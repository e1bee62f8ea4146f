/*
 * Draws the left and right input level bars, each with a held-peak line and a held-peak readout,
 * and repaints only the bars whose picture changed. On each timer tick onRefresh first fills level
 * and peakHold. faceOf then reduces each bar to the values its pixels depend on: the fill and hold
 * heights in quarter pixels, plus the readout text. A bar is repainted, and its area added to
 * lastRefreshArea, only when that face differs from the one stored in shownFaces. The mouse
 * handlers track the bar under the pointer for the cursor and hover text, and a click on a bar
 * reports that side through onResetPeak.
 */
#include "InputMeter.h"

#include "MeterText.h"

#include <cmath>

InputMeter::InputMeter (PhosphorTheme& t)
    : theme (&t)
{
    // The listener registered here is removed in the destructor, so theme changes can reach this
    // meter only while it exists.
    theme->addListener (this);
    startTimer (refreshIntervalMs);
}

InputMeter::~InputMeter()
{
    stopTimer();
    theme->removeListener (this);
}

float InputMeter::fillFraction (float db) noexcept
{
    // The negated test sends NaN, minus infinity and every value at or below -60 dB to an empty
    // bar, because each of those comparisons is false.
    if (!(db > -60.0f)) // NaN draws nothing, like silence
        return 0.0f;

    // Maps -60..0 dB linearly onto 0..1. For example, -15 dB gives 45 / 60 = 0.75, and +3 dB gives
    // 1.05, which is clamped to 1.
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

int InputMeter::barAt (juce::Point<int> p) const noexcept
{
    // Points above or below the component belong to no bar, even when their x lies within one.
    if (p.y < 0 || p.y >= getHeight())
        return -1;

    // Each bar covers the half-open range [barX, barX + barWidth), so the left bar covers x 16..27
    // and the right bar covers x 55..66; the gap between them returns -1.
    for (int side = 0; side < 2; ++side)
        if (p.x >= barX[(size_t) side] && p.x < barX[(size_t) side] + barWidth)
            return side;

    return -1;
}

InputMeter::BarFace InputMeter::faceOf (int side) const
{
    // The bar leaves 30 px of the height free: 16 px above it for the readout and 14 px below it
    // for the L/R letter, matching the geometry used in paint.
    const float barHeight = (float) (getHeight() - 30);
    const auto s = (size_t) side;

    BarFace face;
    // For example, a height of 230 gives barHeight 200, and -15 dB gives 0.75 * 200 * 4 = 600.
    face.fillPixels = juce::roundToInt (fillFraction (level[s]) * barHeight * 4.0f); // quarter pixels: the 2x scale
    // A hold at or below -60 dB, or a NaN hold, gives -1. This matches paint, which draws no hold
    // line in those cases.
    face.holdPixels = peakHold[s] > -60.0f ? juce::roundToInt (fillFraction (peakHold[s]) * barHeight * 4.0f) : -1;
    face.readout = MeterText::heldPeak (peakHold[s]);
    return face;
}

juce::Rectangle<int> InputMeter::barArea (int side) const noexcept
{
    // The readout box is the widest part of a bar's picture.
    const int x = barX[(size_t) side];
    // The box is centred on the bar's middle (x + 6, half of barWidth) and is 56 px wide, the same
    // box paint uses for the readout. For the left bar it spans x -6..50.
    return {x + 6 - 28, 0, 56, getHeight()};
}

void InputMeter::paint (juce::Graphics& g)
{
    const int h = getHeight();
    const float barHeight = (float) (h - 30);

    g.fillAll (theme->getBackground());

    // Caption, reading upwards in the strip x 0..14.
    {
        juce::Graphics::ScopedSaveState state (g);
        // The caption's text box is laid out horizontally around (cx, cy), which lies midway
        // between the readout band and the letter band. Rotating it a quarter turn anticlockwise
        // about that point turns it into vertical text.
        const float cx = 7.0f, cy = (16.0f + (float) (h - 14)) * 0.5f;
        const float length = (float) (h - 30);
        // ScopedSaveState restores the untransformed context when this block ends, so the bars
        // below are drawn unrotated.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, cx, cy));
        g.setColour (theme->getColour (0.3f));
        g.setFont (theme->getFont (11.0f));
        g.drawText ("INPUT", juce::Rectangle<float> (cx - length * 0.5f, cy - 7.0f, length, 14.0f),
                    juce::Justification::centred, false);
    }

    for (int side = 0; side < 2; ++side)
    {
        const auto s = (size_t) side;
        const float x = (float) barX[s];

        g.setColour (theme->getColour (0.18f));
        g.drawRect (juce::Rectangle<float> (x, (float) barTop, (float) barWidth, barHeight), 1.0f);

        // The fill is computed in whole pixels here, while faceOf uses quarter pixels. Any change
        // at paint resolution therefore also changes the face and triggers a repaint.
        const float fill = fillFraction (level[s]) * barHeight;
        if (fill > 0.0f)
        {
            g.setColour (theme->getColour (0.55f));
            // The fill sits 1 px inside the 12 px outline, with a width of 10, and grows upward
            // from the bottom edge at barTop + barHeight.
            g.fillRect (juce::Rectangle<float> (x + 1.0f, (float) barTop + barHeight - fill, 10.0f, fill));
        }

        g.setColour (theme->getColour (0.85f));
        if (peakHold[s] > -60.0f)
        {
            const float hold = fillFraction (peakHold[s]) * barHeight;
            // The 2 px hold line is centred on the hold height, one pixel above and one below.
            g.fillRect (juce::Rectangle<float> (x + 1.0f, (float) barTop + barHeight - hold - 1.0f, 10.0f, 2.0f));
        }

        g.setFont (theme->getFont (10.0f));
        // The readout box has the same x and width as barArea, so a repaint of barArea covers the
        // whole readout.
        g.drawText (MeterText::heldPeak (peakHold[s]), juce::Rectangle<int> ((int) (x + 6.0f - 28.0f), 0, 56, 16),
                    juce::Justification::centred, false);

        g.setColour (theme->getColour (0.3f));
        g.drawText (side == 0 ? "L" : "R", juce::Rectangle<int> ((int) x, h - 13, barWidth, 14),
                    juce::Justification::centred, false);
    }
}

void InputMeter::resized()
{
    // Records the faces at the new size, so the next tick repaints only on changes that come after
    // the resize.
    shownFaces = {faceOf (0), faceOf (1)};
}

void InputMeter::timerCallback()
{
    // The values are refreshed before the faces are computed, so each tick compares against the
    // newest level and peak.
    if (onRefresh)
        onRefresh (*this);

    // The list is cleared on every tick, so it only ever describes what this tick marked. An
    // unchanged tick leaves it empty.
    lastRefreshArea.clear();

    for (int side = 0; side < 2; ++side)
    {
        auto face = faceOf (side);
        if (face == shownFaces[(size_t) side])
            continue;

        // The face is stored before the repaint, so the next tick compares against what is about
        // to be drawn.
        shownFaces[(size_t) side] = std::move (face);
        lastRefreshArea.add (barArea (side));
        repaint (barArea (side));
    }
}

void InputMeter::themeChanged()
{
    repaint();
}

void InputMeter::setHoveredBar (int bar)
{
    // Returning early keeps every mouse move from resetting the cursor while the pointer stays on
    // the same bar.
    if (bar == hoveredBar)
        return;

    hoveredBar = bar;
    setMouseCursor (bar >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void InputMeter::mouseMove (const juce::MouseEvent& e)
{
    setHoveredBar (barAt (e.getPosition()));
}

void InputMeter::mouseEnter (const juce::MouseEvent& e)
{
    // The help text is sent once, on entry. Moving between bars does not change it.
    if (onHoverText)
        onHoverText (juce::String::fromUTF8 (helpText));

    setHoveredBar (barAt (e.getPosition()));
}

void InputMeter::mouseExit (const juce::MouseEvent&)
{
    if (onHoverText)
        onHoverText ({});

    // The hovered bar and cursor are cleared directly here rather than through barAt, because the
    // exit position may still lie within a bar's range.
    hoveredBar = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void InputMeter::mouseDown (const juce::MouseEvent& e)
{
    const int bar = barAt (e.getPosition());
    if (bar < 0)
        return;

    // Bar index 1 is the right side, so the callback receives true for the right bar and false for
    // the left.
    if (onResetPeak)
        onResetPeak (bar == 1);

    // The whole meter is repainted even when no callback is set.
    repaint();
}
