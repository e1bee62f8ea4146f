/*
 * Keeps the theme type, a brightness offset and two typefaces, and derives every colour from a
 * level. The level is blended between the palette's dim and bright colours, except for one
 * reserved level that returns the palette's hot white. setType and setIntensityOffset notify
 * listeners only when the stored value actually changes. notifyListeners iterates over a copy of
 * the list and uses a generation counter to skip listeners removed during the round.
 */
#include "PhosphorTheme.h"

#include "EmbeddedFonts.h"
#include "JuceCompat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
struct Palette
{
    juce::uint32 dim, bright, background, hotWhite;
};

constexpr Palette amberPalette { 0xFFFFA500, 0xFFFFC247, 0xFF0A0500, 0xFFFFE0A0 };
constexpr Palette greenPalette { 0xFF1F9F1F, 0xFF33FF33, 0xFF020802, 0xFFDFFFE0 };

const Palette& paletteFor (PhosphorThemeType t) noexcept
{
    // Any type other than P3Amber gets the green palette.
    return t == PhosphorThemeType::P3Amber ? amberPalette : greenPalette;
}

bool isHotWhiteLevel (float level) noexcept
{
    const float diff = std::abs (level - PhosphorTheme::hotWhiteLevel);
    // Levels within float rounding of hotWhiteLevel still match: the tolerance is relative to the
    // larger magnitude, with an absolute floor near zero.
    return diff <= FLT_MIN || diff <= std::max (PhosphorTheme::hotWhiteLevel, std::abs (level)) * FLT_EPSILON;
}

juce::uint8 toByte (double fraction) noexcept
{
    return (juce::uint8) std::nearbyint (fraction * 255.0);   // ties to even in the default rounding mode
}
}   // namespace

PhosphorTheme::PhosphorTheme()
{
    loadColours();
}

void PhosphorTheme::loadColours()
{
    const auto& p = paletteFor (type);
    dimColour = juce::Colour (p.dim);
    brightColour = juce::Colour (p.bright);
    background = juce::Colour (p.background);
}

void PhosphorTheme::setType (PhosphorThemeType newType)
{
    if (newType == type)
        return;

    type = newType;
    loadColours();
    notifyListeners();
}

void PhosphorTheme::setIntensityOffset (float newOffset)
{
    // The comparison is made after clamping, so setting 1.5 while the offset is already 1 notifies
    // nobody.
    const float clamped = juce::jlimit (-1.0f, 1.0f, newOffset);
    if (clamped == intensityOffset)
        return;

    intensityOffset = clamped;
    notifyListeners();
}

juce::Colour PhosphorTheme::getColour (float level) const noexcept
{
    if (isHotWhiteLevel (level))
        return juce::Colour (paletteFor (type).hotWhite);

    // Amber's offset spans -1 ... +0.6 and sits 0.2 lower at offset 0.
    const float offset = type == PhosphorThemeType::P1Green ? intensityOffset : 0.8f * (intensityOffset + 1.0f) - 1.0f;
    const float effective = level + offset;

    // The effective level is a float sum; the channels are worked in double from the bytes.
    const auto channel = [effective] (juce::uint8 dim, juce::uint8 bright)
    {
        const double c0 = dim / 255.0, c1 = bright / 255.0;
        // An effective level of 0 gives the dim channel and 1 gives the bright one. Sums outside
        // that range clamp each channel to 0 to 1.
        return juce::jlimit (0.0, 1.0, c0 + (double) effective * (c1 - c0));
    };

    double rgb[3] = { channel (dimColour.getRed(), brightColour.getRed()),
                      channel (dimColour.getGreen(), brightColour.getGreen()),
                      channel (dimColour.getBlue(), brightColour.getBlue()) };

    // No colour is ever darker than a 6 % peak.
    constexpr double floor = 0.06;
    const double peak = std::max ({ rgb[0], rgb[1], rgb[2] });

    // Dark colours are scaled up while keeping their hue. A peak of 0.03 is multiplied by 2, so
    // its largest channel becomes 0.06.
    if (peak > 0.0 && peak < floor)
    {
        for (auto& c : rgb)
            c *= floor / peak;
    }
    else if (peak <= 0.0)
    {
        // When every channel clamps to 0, the dim colour at 6 % is used instead, or grey 0.06 if
        // that is also black.
        rgb[0] = dimColour.getRed() / 255.0 * floor;
        rgb[1] = dimColour.getGreen() / 255.0 * floor;
        rgb[2] = dimColour.getBlue() / 255.0 * floor;

        if (rgb[0] <= 0.0 && rgb[1] <= 0.0 && rgb[2] <= 0.0)
            rgb[0] = rgb[1] = rgb[2] = floor;
    }

    return juce::Colour (toByte (rgb[0]), toByte (rgb[1]), toByte (rgb[2]), (juce::uint8) 255);
}

juce::Font PhosphorTheme::getFont (float size) const
{
    const bool amber = type == PhosphorThemeType::P3Amber;
    // Size 10 gives a height of 11.5 for green and about 13.6 for amber.
    const float height = amber ? size * 1.15f * 1.18f : size * 1.15f;

    if (auto typeface = getTypeface())
        return JuceCompat::fontFor (typeface, height);

    return juce::Font (height);
}

void PhosphorTheme::loadEmbeddedTypefaces()
{
    setTypefaces (EmbeddedFonts::sharedAmberTypeface(), EmbeddedFonts::sharedGreenTypeface());
}

void PhosphorTheme::setTypefaces (juce::Typeface::Ptr amber, juce::Typeface::Ptr green)
{
    amberTypeface = std::move (amber);
    greenTypeface = std::move (green);
}

void PhosphorTheme::addListener (Listener* listener)
{
    // Null and duplicate registrations are ignored.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void PhosphorTheme::removeListener (Listener* listener)
{
    const auto it = std::find (listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
    {
        listeners.erase (it);
        // The generation moves only when a listener was actually removed, which is the only case
        // the round needs to detect.
        ++listenerGeneration;
    }
}

void PhosphorTheme::notifyListeners()
{
    // JUCE 7's ListenerList calls the last-registered first; the theme keeps registration order.
    // A listener removed during the round (itself or another) is not called afterwards.
    const auto round = listeners;
    const auto generationAtStart = listenerGeneration;

    for (auto* l : round)
    {
        // The search runs only after some removal has happened in this round.
        if (listenerGeneration != generationAtStart && std::find (listeners.begin(), listeners.end(), l) == listeners.end())
            continue;

        l->themeChanged();
    }
}
