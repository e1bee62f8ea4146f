/*
 * Lays out six parameter knobs in equal columns over a themed background with a faint top rule,
 * and repaints when the theme changes. The knobs array lists them left to right and drives both
 * child registration and layout. The constructor's theme registration is undone in the destructor.
 */
#include "ControlsRow.h"

#include "KnobIcons.h"
#include "engine/ParameterIds.h"

namespace
{
// Builds a juce::String by reading the literal as UTF-8, so the multi-byte sequences in the help
// texts are decoded correctly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
}   // namespace

ControlsRow::ControlsRow (PhosphorTheme& t, juce::AudioProcessorValueTreeState& parameters) :
    theme (t),
    gain (t, parameters, ParameterIds::gain, "GAIN", " dB",
          "Allowed gain for the engine to use while keeping the audio stabilized."),
    composure (t, parameters, ParameterIds::composure, "COMPOSURE", {},
               utf8 ("How anchored the limiter feels \xe2\x80\x94 Dynamic to Composed"), KnobIcons::drawComposureIcon),
    grip (t, parameters, ParameterIds::grip, "GRIP", {},
          utf8 ("How tightly the limiter holds onto peaks \xe2\x80\x94 Loose to Tight"), KnobIcons::drawGripIcon),
    energy (t, parameters, ParameterIds::energy, "ENERGY", {},
            utf8 ("How alive the output sounds \xe2\x80\x94 Calm to Energetic")),
    foresight (t, parameters, ParameterIds::foresight, "FORESIGHT", {},
               utf8 ("How far ahead the limiter reads \xe2\x80\x94 Reactive to Anticipating")),
    ceiling (t, parameters, ParameterIds::ceiling, "CEILING", " dB",
             utf8 ("Final true-peak output limit \xe2\x80\x94 output should land at this value")),
    knobs { &gain, &composure, &grip, &energy, &foresight, &ceiling }
{
    theme.addListener (this);

    for (auto* knob : knobs)
        addAndMakeVisible (knob);
}

ControlsRow::~ControlsRow()
{
    theme.removeListener (this);
}

void ControlsRow::paint (juce::Graphics& g)
{
    g.fillAll (theme.getBackground());
    g.setColour (theme.getColour (0.18f));
    g.drawLine (0.0f, 0.5f, (float) getWidth(), 0.5f, 1.0f);
}

void ControlsRow::resized()
{
    const int w = getWidth(), h = getHeight();
    // Integer division: at w = 605 each column is 100 pixels and the last 5 pixels stay empty; the
    // jmin below only trims a knob if the row runs out of width.
    const int column = w / 6;
    int x = 0;

    for (auto* knob : knobs)
    {
        const int width = juce::jmin (w - x, column);
        knob->setBounds (x, 0, width, h);
        // The drag distance is 70% of the knob's width, at least 1 pixel: 70 at a width of 100.
        knob->getSlider().setMouseDragSensitivity (juce::jmax (1, (int) ((float) width * 0.7f)));
        x += width;
    }
}

void ControlsRow::themeChanged()
{
    repaint();
}
