/*
 * Bridges the shared theme into LookAndFeel_V4. applyTheme copies theme colours into the colour
 * table and sets the default sans-serif typeface; the constructor calls it once, and later theme
 * changes need another explicit call. The font getters either ask the theme for a size or rebuild
 * the requested height in the theme typeface. drawLinearSlider customises only horizontal sliders,
 * drawing them as a bar from the centre to the thumb. drawRotarySlider draws a ring, a full track
 * arc, a value arc, a pointer and a hub.
 */
#include "PhosphorLookAndFeel.h"

#include "FallbackTypeface.h"
#include "JuceCompat.h"

PhosphorLookAndFeel::PhosphorLookAndFeel (PhosphorTheme& t) :
    theme (&t)
{
    applyTheme();
}

void PhosphorLookAndFeel::applyTheme()
{
    const auto bg = theme->getBackground();

    setColour (juce::ResizableWindow::backgroundColourId, bg);
    setColour (juce::DocumentWindow::textColourId, theme->getColour (0.7f));
    setColour (juce::Label::textColourId, theme->getColour (0.7f));
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonColourId, bg);
    setColour (juce::TextButton::textColourOffId, theme->getColour (0.7f));
    setColour (juce::TextButton::textColourOnId, theme->getColour (0.85f));
    setColour (juce::Slider::textBoxTextColourId, theme->getColour (0.7f));
    setColour (juce::Slider::textBoxBackgroundColourId, bg);
    setColour (juce::Slider::textBoxOutlineColourId, theme->getColour (0.3f));

    setDefaultSansSerifTypeface (theme->getTypeface());
}

juce::Font PhosphorLookAndFeel::themeFontWithHeight (float height) const
{
    if (auto typeface = theme->getTypeface())
        return JuceCompat::fontFor (typeface, height);

    // With no theme typeface, a plain font of the same height is used.
    return juce::Font (height);
}

juce::Font PhosphorLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return theme->getFont (12.0f);
}

juce::Font PhosphorLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label given a theme font keeps it; any other takes the theme typeface at its height.
    const auto font = label.getFont();
    // Fonts whose typeface is a FallbackTypeface come from the theme, so they are returned
    // unchanged. Any other font is rebuilt at its own height.
    if (dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get()) != nullptr)
        return font;

    return themeFontWithHeight (font.getHeight());
}

juce::Font PhosphorLookAndFeel::getPopupMenuFont()
{
    return theme->getFont (13.0f);
}
juce::Font PhosphorLookAndFeel::getAlertWindowTitleFont()
{
    return theme->getFont (14.0f);
}
juce::Font PhosphorLookAndFeel::getAlertWindowMessageFont()
{
    return theme->getFont (12.0f);
}
juce::Font PhosphorLookAndFeel::getAlertWindowFont()
{
    return theme->getFont (12.0f);
}

juce::Font PhosphorLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The font is 85 % of the box height, capped at 16. A 24 px box gives 16, and a 14 px box
    // gives 11.9.
    return themeFontWithHeight (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
}

void PhosphorLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Every other style is drawn by LookAndFeel_V4 unchanged.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const float fx = (float) x, fw = (float) width, fh = (float) height;
    const float cy = (float) y + fh / 2.0f;
    const float mid = fx + fw / 2.0f;
    const float p = sliderPos;

    g.setColour (theme->getColour (0.3f));
    g.drawLine (fx, cy, fx + fw, cy, 1.0f);

    // The value bar runs from the centre to the thumb. Within 0.5 px of the centre it is skipped
    // rather than drawn as a zero-length line.
    if (std::abs (p - mid) > 0.5f)
    {
        g.setColour (theme->getColour (0.7f));
        g.drawLine (juce::jmin (p, mid), cy, juce::jmax (p, mid), cy, 1.5f);
    }

    g.setColour (theme->getColour (0.4f));
    g.drawLine (mid, cy - 2.5f, mid, cy + 2.5f, 1.0f);

    // The thumb is a 1.5 px line, 2 px shorter than the track height, plus a 5 px block whose
    // height is capped at 8. fh = 28 gives k = 8, and fh = 6 gives k = 4.
    const float k = juce::jmin (fh - 2.0f, 8.0f);
    g.setColour (theme->getColour (0.85f));
    g.fillRect (juce::Rectangle<float> (p - 0.75f, cy - (fh - 2.0f) / 2.0f, 1.5f, fh - 2.0f));
    g.fillRect (juce::Rectangle<float> (p - 2.5f, cy - k / 2.0f, 5.0f, k));
}

void PhosphorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float proportion, float startAngle, float endAngle, juce::Slider&)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto centre = juce::Point<float> ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f);
    const float R = (float) juce::jmin (width, height) / 2.0f;
    // The arc radius sits 4 px inside half the smaller side, so the 3 px round-capped strokes stay
    // inside the bounds.
    const float r = R - 4.0f;
    const float angle = startAngle + proportion * (endAngle - startAngle);

    g.setColour (theme->getColour (0.18f));
    juce::Path ring;
    ring.addEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.strokePath (ring, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (theme->getColour (0.3f));
    g.strokePath (track, arcStroke);

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, r, r, 0.0f, startAngle, angle, true);
    g.setColour (theme->getColour (0.7f));
    g.strokePath (value, arcStroke);

    g.setColour (theme->getColour (0.85f));
    // x uses sin and y uses minus cos, so angle 0 points straight up and larger angles turn
    // clockwise.
    g.drawLine (centre.x, centre.y, centre.x + r * std::sin (angle), centre.y - r * std::cos (angle), 2.0f);

    // The hub radius is 12 % of R, capped at 4: R = 20 gives 2.4, and R = 50 gives 4.
    const float dot = juce::jmin (0.12f * R, 4.0f);
    g.fillEllipse (centre.x - dot, centre.y - dot, 2.0f * dot, 2.0f * dot);
}
