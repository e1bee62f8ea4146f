/*
 * Paints the metering row's background from the theme, places its three child meters side by side
 * at full height, and repaints when the theme changes.
 */
#include "MeteringRegion.h"

MeteringRegion::MeteringRegion (PhosphorTheme& t)
    : theme (t)
    , inputMeter (t)
    , grStrip (t)
    , loudnessPanel (t)
{
    theme.addListener (this);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (grStrip);
    addAndMakeVisible (loudnessPanel);
}

MeteringRegion::~MeteringRegion()
{
    theme.removeListener (this);
}

void MeteringRegion::paint (juce::Graphics& g)
{
    g.fillAll (theme.getBackground());
}

void MeteringRegion::resized()
{
    const int w = getWidth(), h = getHeight();

    // At width 400 this gives: input meter 80, gap 8, loudness panel 200 at x 200, strip 104 at x
    // 88. At width 296 or less, the strip has no width.
    const int a = juce::jmin (w, 80);
    const int g1 = juce::jmin (w - a, 8);
    const int r = w - a - g1;
    const int b = juce::jmin (r, 200);

    inputMeter.setBounds (0, 0, a, h);
    loudnessPanel.setBounds (w - b, 0, b, h);
    grStrip.setBounds (a + g1, 0, r - b - juce::jmin (r - b, 8), h);
}

void MeteringRegion::themeChanged()
{
    repaint();
}
