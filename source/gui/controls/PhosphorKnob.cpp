/*
 * Builds a rotary parameter control from a slider, bound to its parameter by a SliderAttachment,
 * and an editable value field under it, with a spaced caption and optional icon drawn below the
 * dial. Slider changes reach the field through onValueChange. Text typed in the field goes through
 * commitTypedText back into the slider, and so to the parameter. The knob follows theme changes
 * and forwards hover over itself, the dial or the field to onHoverText. GainKnob swaps the
 * value-text level, and ForesightKnob adds a tempo-derived marker to the dial.
 */
#include "PhosphorKnob.h"

#include "gui/JuceCompat.h"

#include <cmath>

PhosphorKnob::PhosphorKnob (PhosphorTheme& t, juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                            const juce::String& titleText, const juce::String& unitsText, const juce::String& help,
                            IconDrawer iconDrawer) :
    theme (t),
    title (titleText),
    units (unitsText),
    helpText (help),
    drawIcon (std::move (iconDrawer))
{
    theme.addListener (this);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The sweep starts at 210 degrees and ends at 510 degrees, 150 past a full turn. That is 300
    // degrees with the gap at the bottom, the same mapping ForesightKnob::paint uses.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 7.0f / 6.0f,
                                juce::MathConstants<float>::pi * 17.0f / 6.0f, true);
    slider.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (slider);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (theme.getFont (12.0f));
    // A single click opens the editor, and losing focus keeps the typed text rather than
    // discarding it.
    valueLabel.setEditable (true, false, false);
    applyLabelColours();
    addAndMakeVisible (valueLabel);
    // The knob also receives the field's mouse events, so hovering the field gives the same help
    // text as the knob. The slider is hooked the same way further down.
    valueLabel.addMouseListener (this, false);

    valueLabel.onTextChange = [this]
    { commitTypedText(); };
    // The editor opens on the bare number: with units " dB", "+1.5 dB" opens as "+1.5".
    valueLabel.getEditText = [this]
    {
        const auto text = formatValue();
        return units.isEmpty() ? text : text.upToLastOccurrenceOf (units, false, false).trim();
    };

    // The attachment is made before the text functions below, so those replace any it installs. It
    // also loads the parameter's current value into the slider.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, parameterId, slider);

    // Host, field and assistive technology read and take values the same way.
    slider.textFromValueFunction = [this] (double v)
    { return formatValue (v); };
    slider.valueFromTextFunction = [] (const juce::String& text)
    { return EditableValueLabel::readNumber (text).value_or (0.0); };

    slider.onValueChange = [this]
    {
        valueLabel.setText (formatValue(), juce::dontSendNotification);
        applyValueTextColour();
        repaint();
    };

    // onValueChange was set after the attachment synced the slider, so the field is filled once
    // here by hand.
    valueLabel.setText (formatValue(), juce::dontSendNotification);
    slider.addMouseListener (this, false);

    setTitle (title);
    setHelpText (helpText);
    slider.setTitle (title);
    slider.setHelpText (helpText);
    slider.setTooltip (helpText);   // what the slider's accessibility handler reports as help
    valueLabel.setTitle (title);
    valueLabel.setHelpText (helpText);
}

PhosphorKnob::~PhosphorKnob()
{
    theme.removeListener (this);
    slider.removeMouseListener (this);
    valueLabel.removeMouseListener (this);
    // Releases the attachment while the slider it is bound to still exists.
    attachment.reset();
}

juce::String PhosphorKnob::formatValue() const
{
    return formatValue (slider.getValue());
}

juce::String PhosphorKnob::formatValue (double v) const
{
    // Example: 1.46 rounds to 1.5 and reads "+1.5 dB". -0.04 rounds to -0.0, becomes 0.0 and reads
    // "0.0 dB", with no sign.
    if (units == " dB")
    {
        const double tenths = std::round (v * 10.0) / 10.0 + 0.0;   // + 0.0 turns -0 into 0
        return (tenths > 0.0 ? "+" : "") + juce::String (tenths, 1) + units;
    }

    // Any other units give the rounded whole number alone, with no units text: 42.6 reads "43".
    return juce::String (juce::roundToInt (v));
}

void PhosphorKnob::commitTypedText()
{
    // Text with no finite number reads as 0, so a typed "nan" can never reach the parameter.
    const double typed = EditableValueLabel::readNumber (valueLabel.getText()).value_or (0.0);
    // The slider clamps the value to its range. When the value changes, the parameter and the
    // field are updated synchronously.
    slider.setValue (typed, juce::sendNotificationSync);
    // The field is reformatted even when the value did not change, so it never keeps the raw typed
    // text: typing "3" leaves "+3.0 dB".
    valueLabel.setText (formatValue(), juce::dontSendNotification);
    applyValueTextColour();
}

void PhosphorKnob::applyValueTextColour()
{
    valueLabel.setColour (juce::Label::textColourId, theme.getColour (valueTextLevel()));
}

void PhosphorKnob::applyLabelColours()
{
    // Only the editing state gets a visible background and outline; at rest the field is bare
    // text.
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, theme.getBackground().brighter (0.06f));
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, theme.getColour (0.3f));
    valueLabel.setColour (juce::Label::textWhenEditingColourId, theme.getColour (0.85f));
    applyValueTextColour();
}

void PhosphorKnob::themeChanged()
{
    const auto font = theme.getFont (12.0f);
    // Setting the font only when it differs avoids repainting the field on every theme
    // notification.
    if (font != valueLabel.getFont())
    {
        valueLabel.setFont (font);
        valueLabel.repaint();
    }

    applyLabelColours();
    repaint();
}

void PhosphorKnob::mouseEnter (const juce::MouseEvent&)
{
    // onHoverText is optional; with none set, hovering does nothing.
    if (onHoverText)
        onHoverText (helpText);
}

void PhosphorKnob::mouseExit (const juce::MouseEvent&)
{
    if (onHoverText)
        onHoverText ({});
}

void PhosphorKnob::resized()
{
    const int w = getWidth(), h = getHeight();
    // The bottom 35% of the height is reserved for the caption and field, and the dial is the
    // largest centred square above it. Example at 100 x 140: band 49, dial 91 x 91 at (4, 0).
    const int band = juce::roundToInt ((float) h * 0.35f);
    const int d = juce::jmin (h, h - band);
    const int s = juce::jmin (d, w);
    slider.setBounds ((w - s) / 2, (d - s) / 2, s, s);

    // The field's size comes from designWidth alone (70 x 22) whatever the knob's size. It is
    // centred a quarter band above the bottom edge, so at height 140 its centre is at y 128.
    const int lw = juce::roundToInt ((float) designWidth * 0.09f);
    const int lh = juce::roundToInt ((float) designWidth * 0.028f);
    valueLabel.setBounds (w / 2 - lw / 2, h - band / 4 - lh / 2, lw, lh);
}

float PhosphorKnob::spacedWidth (const juce::Font& font, const juce::String& text)
{
    float width = 0.0f;
    for (int i = 0; i < text.length(); ++i)
        width += JuceCompat::stringWidth (font, juce::String::charToString (text[i]));

    // Each gap between characters adds 2 px. Empty text measures 0, not -2.
    return width + 2.0f * (float) juce::jmax (0, text.length() - 1);
}

void PhosphorKnob::drawSpacedTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const auto font = g.getCurrentFont();
    float x = area.getX() + (area.getWidth() - spacedWidth (font, text)) * 0.5f;

    for (int i = 0; i < text.length(); ++i)
    {
        const auto character = juce::String::charToString (text[i]);
        const float w = JuceCompat::stringWidth (font, character);
        g.drawText (character, juce::Rectangle<float> (x, area.getY(), w, area.getHeight()), juce::Justification::centred, false);
        x += w + 2.0f;
    }
}

void PhosphorKnob::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The caption row is the upper half of the bottom 30% of the height: at height 140, b is 42,
    // so the row starts at y 98 and is 21 high.
    const int b = juce::roundToInt ((float) h * 0.3f);
    const int bh = juce::jmin (h, b);
    const float ch = juce::jmin ((float) bh, (float) b / 2.0f);
    const float top = (float) (h - bh);

    g.setColour (theme.getColour (0.3f));
    g.setFont (theme.getFont (10.0f));

    if (! drawIcon)
    {
        drawSpacedTitle (g, title, { 0.0f, top, (float) w, ch });
        return;
    }

    const float T = spacedWidth (g.getCurrentFont(), title);
    const float i = ch;
    // The icon, a square as tall as the caption row, the 4 px gap and the title are centred as one
    // group.
    const float x0 = ((float) w - (i + 4.0f + T)) * 0.5f;

    drawIcon (g, { x0, top, i, i }, theme);
    // The colour is set again because the icon drawer may leave a different one on the context.
    g.setColour (theme.getColour (0.3f));
    drawSpacedTitle (g, title, { (float) juce::roundToInt (x0 + i + 4.0f), top, std::ceil (T), ch });
}

//==============================================================================
void GainKnob::setHighlighted (bool shouldBeHighlighted)
{
    // Returns early when the state is unchanged, since this is called on every refresh.
    if (shouldBeHighlighted == highlighted)
        return;

    highlighted = shouldBeHighlighted;
    applyValueTextColour();
}

//==============================================================================
double ForesightKnob::suggestionPosition (double bpm) noexcept
{
    // Lower tempos give higher positions: 120 BPM gives 88.8 / 120 * 65 = 48.1, and at 57.72 BPM
    // or slower the result is capped at 100.
    return juce::jmin (100.0, 88.8 / bpm * 65.0);
}

void ForesightKnob::setHostTempo (double bpm)
{
    // A zero, negative or non-finite tempo clears the suggestion. A repaint happens only when the
    // shown state changes.
    if (bpm > 0.0 && std::isfinite (bpm))
    {
        if (! hasSuggestion || bpm != suggestion)
        {
            suggestion = bpm;
            hasSuggestion = true;
            repaint();
        }
    }
    else if (hasSuggestion)
    {
        suggestion = 0.0;
        hasSuggestion = false;
        repaint();
    }
}

void ForesightKnob::paint (juce::Graphics& g)
{
    PhosphorKnob::paint (g);

    if (! hasSuggestion || ! (suggestion > 0.0) || ! std::isfinite (suggestion))
        return;

    const auto dial = slider.getBounds().toFloat();
    // The marker ring sits 10 px inside the dial's inscribed circle, so a dial 20 px across or
    // smaller draws no marker.
    const float r = juce::jmin (dial.getWidth(), dial.getHeight()) / 2.0f - 4.0f - 6.0f;
    if (r <= 0.0f)
        return;

    const auto centre = dial.getCentre();
    const double q = suggestionPosition (suggestion);
    // Maps 0..100 onto the slider's 210..510 degree sweep, clockwise from straight up as
    // addCentredArc measures.
    const auto angleOf = [] (double t)
    { return juce::degreesToRadians ((float) (210.0 + t / 100.0 * 300.0)); };

    juce::Path band;
    // The band spans 10 units either side of the suggestion, clipped to the scale: for q 48.1 it
    // runs from 38.1 to 58.1, i.e. 324.3 to 384.3 degrees.
    band.addCentredArc (centre.x, centre.y, r, r, 0.0f,
                        angleOf (juce::jlimit (0.0, 100.0, q - 10.0)), angleOf (juce::jmin (q + 10.0, 100.0)), true);
    g.setColour (theme.getColour (0.3f));
    g.strokePath (band, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const float a = angleOf (q);
    const auto along = [&] (float radius)
    { return centre + juce::Point<float> (radius * std::sin (a), -radius * std::cos (a)); };
    g.setColour (theme.getColour (0.7f));
    // Draws a 7 px tick outward from the ring at the suggestion's own angle.
    g.drawLine ({ along (r), along (r + 7.0f) }, 2.0f);
}
