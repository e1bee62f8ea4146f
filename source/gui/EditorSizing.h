#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The editor's size rules: a fixed 780 x 577 design scaled uniformly, a window kept within 90 % of
    the display it lies on, and fixed limits when there is no display to ask (a headless host, a
    display just unplugged). Pure functions, so the rules can be checked without a screen. */
namespace EditorSizing
{
inline constexpr int designWidth = 780;
inline constexpr int designHeight = 577;
inline constexpr double aspectRatio = 1.3518197573656845;

/** Limits used when no display can be found: the design size up to four times it. */
inline constexpr int fallbackMaxScale = 4;

struct Limits
{
    int minWidth, minHeight, maxWidth, maxHeight;
    bool operator== (const Limits& o) const noexcept
    {
        return minWidth == o.minWidth && minHeight == o.minHeight && maxWidth == o.maxWidth && maxHeight == o.maxHeight;
    }
};

/** Resize limits for a display's user area (the screen without menu bar and dock). */
Limits limitsFor (std::optional<juce::Rectangle<int>> userArea);

/** The first size of a new editor from the stored width (a number, a numeric text or nothing). */
juce::Point<int> initialSize (const juce::var& storedWidth, std::optional<juce::Rectangle<int>> userArea);

/** The uniform scale of the design at a window width. */
inline float scaleFor (int windowWidth) noexcept
{
    return (float) windowWidth / (float) designWidth;
}

/** Design-unit bounds of the main parts for a design height. */
struct Layout
{
    juce::Rectangle<int> header, metering, controls, utility, tooltip, about;
};
Layout layoutFor (int height = designHeight);

/** The preset manager's window-pixel bounds for a window size. */
juce::Rectangle<int> presetManagerBounds (int windowWidth, int windowHeight);
}   // namespace EditorSizing
