/*
 * Draws the help line: a faint one-pixel rule along the top and the current text left-aligned
 * under it, repainting whenever the theme changes.
 */
#include "TooltipStrip.h"

TooltipStrip::TooltipStrip (PhosphorTheme& t) :
    theme (t)
{
    theme.addListener (this);
    setInterceptsMouseClicks (false, false);
}

TooltipStrip::~TooltipStrip()
{
    theme.removeListener (this);
}

void TooltipStrip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // A strip with no width draws nothing.
    if (w <= 0)
        return;

    g.setColour (theme.getColour (0.18f));
    g.fillRect (0, 0, w, 1);

    g.setColour (theme.getColour (0.3f));
    g.setFont (theme.getFont (10.0f));
    g.drawText (text, juce::Rectangle<int> (8, 1, std::max (w - 8, 0), std::max (h - 1, 0)),
                juce::Justification::centredLeft, true);
}
