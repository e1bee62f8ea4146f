/*
 * Draws the two small knob-caption icons by stretching a 16 x 11 unit grid over the given area, so
 * each shape scales with the area's width and height separately. The colours depend on the theme
 * type: one pair is used for P1Green and the other pair for every other type. The composure icon
 * fills a single closed path, and the grip icon fills three rectangles.
 */
#include "KnobIcons.h"

namespace KnobIcons
{
namespace
{
    bool isGreen (const PhosphorTheme& theme)
    {
        return theme.getType() == PhosphorThemeType::P1Green;
    }
}   // namespace

void drawComposureIcon (juce::Graphics& g, juce::Rectangle<float> area, PhosphorTheme& theme)
{
    // One grid unit in pixels along each axis. For example, a 32 x 22 area gives ux = uy = 2.
    const float ux = area.getWidth() / 16.0f, uy = area.getHeight() / 11.0f;
    const auto at = [&] (float x, float y)
    { return juce::Point<float> (area.getX() + x * ux, area.getY() + y * uy); };

    juce::Path valley;
    // The path runs down the left edge to unit 4, curves down to the lowest point at (8, 10), and
    // climbs back to unit 4 at the right edge. The top edge then closes it, so the filled shape is
    // everything above the curve.
    valley.startNewSubPath (at (0, 0));
    valley.lineTo (at (0, 4));
    valley.quadraticTo (at (2, 4), at (3, 6));
    valley.quadraticTo (at (5, 10), at (8, 10));
    valley.quadraticTo (at (11, 10), at (13, 6));
    valley.quadraticTo (at (14, 4), at (16, 4));
    valley.lineTo (at (16, 0));
    valley.closeSubPath();

    // Only the P1Green type gets the first colour; every other theme type falls back to the
    // second.
    g.setColour (juce::Colour (isGreen (theme) ? 0xFF2A9A2Au : 0xFFA87618u));
    g.fillPath (valley);
}

void drawGripIcon (juce::Graphics& g, juce::Rectangle<float> area, PhosphorTheme& theme)
{
    const float ux = area.getWidth() / 16.0f, uy = area.getHeight() / 11.0f;

    g.setColour (juce::Colour (isGreen (theme) ? 0xFF8FE08Fu : 0xFFEFC88Du));
    // The three bars, given in grid units, all hang from the top edge at x 2, 7 and 12, with
    // heights 8, 10 and 6.
    for (const auto& bar : { juce::Rectangle<float> (2, 0, 2, 8), juce::Rectangle<float> (7, 0, 2, 10), juce::Rectangle<float> (12, 0, 2, 6) })
        g.fillRect (area.getX() + bar.getX() * ux, area.getY() + bar.getY() * uy, bar.getWidth() * ux, bar.getHeight() * uy);
}
}   // namespace KnobIcons
