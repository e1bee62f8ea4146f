/*
 * Checks the pure sizing rules on their own: the first editor size from a stored width and the
 * display, the resize limits, the fixed design grid, and where the preset manager sits. No editor
 * is built. Each function is called with plain values, and its result is compared with exact
 * rectangles.
 */
#include "gui/EditorSizing.h"

#include <gtest/gtest.h>

using namespace EditorSizing;

TEST (EditorSizing, InitialSizeFromStoredWidthAndDisplay)
{
    const juce::Rectangle<int> large (0, 0, 2560, 1440), fullHd (0, 0, 1920, 1080);
    struct Case
    {
        juce::var stored;
        std::optional<juce::Rectangle<int>> display;
        int w, h;
    };
    // A stored value that is missing, zero, negative or not a number falls back to the 780 x 577
    // design. A width of 1000, given as a number or as text, keeps the design ratio: 1000 * 577 /
    // 780 = 739.7, which rounds to 740.
    const Case cases[] = {
        { juce::var(), large, 780, 577 },   // first opening
        { 0, large, 780, 577 },
        { -5, large, 780, 577 },
        { "not a number", large, 780, 577 },
        { 1000, large, 1000, 740 },
        { "1000", large, 1000, 740 },   // as it comes back from a chunk
        { 2000, fullHd, 1314, 972 },   // 1728 x 1278 first, then the height decides
        { 1170, fullHd, 1170, 866 },
        { 5000, std::nullopt, 3120, 2308 },   // no display: at most four times the design
        { 1000, std::nullopt, 1000, 740 },
    };

    for (const auto& c : cases)
    {
        const auto size = initialSize (c.stored, c.display);
        EXPECT_EQ (size, juce::Point<int> (c.w, c.h)) << c.stored.toString();
    }
}

TEST (EditorSizing, ResizeLimitsFollowTheDisplayOrFallBackWithoutOne)
{
    // Maximums are 0.9 of the display (1152 x 720, or 540 x 360). On the small display the minimum
    // is pulled down to equal that maximum. An empty rectangle is treated like no display at all.
    EXPECT_EQ (limitsFor (juce::Rectangle<int> (0, 0, 1280, 800)), (Limits { 624, 462, 1152, 720 }));
    EXPECT_EQ (limitsFor (juce::Rectangle<int> (0, 0, 600, 400)), (Limits { 540, 360, 540, 360 }));
    EXPECT_EQ (limitsFor (std::nullopt), (Limits { 780, 577, 3120, 2308 }));
    EXPECT_EQ (limitsFor (juce::Rectangle<int>()), (Limits { 780, 577, 3120, 2308 }));
}

TEST (EditorSizing, DesignGridAndPresetManagerBounds)
{
    const auto l = layoutFor();
    // Bands run top to bottom with 4-pixel gaps, then a 2-pixel gap before the tooltip. The
    // tooltip ends at 571, inside the 577 height. The about box is centred across the width: (780
    // - 546) / 2 = 117.
    EXPECT_EQ (l.header, juce::Rectangle<int> (10, 8, 760, 34));
    EXPECT_EQ (l.metering, juce::Rectangle<int> (10, 46, 760, 379));
    EXPECT_EQ (l.controls, juce::Rectangle<int> (10, 429, 760, 84));
    EXPECT_EQ (l.utility, juce::Rectangle<int> (10, 517, 760, 30));
    EXPECT_EQ (l.tooltip, juce::Rectangle<int> (10, 549, 760, 22));
    EXPECT_EQ (l.about, juce::Rectangle<int> (117, 135, 546, 284));

    // A tiny height hands out what is left in order and nothing negative.
    const auto tiny = layoutFor (40);
    for (auto r : { tiny.header, tiny.metering, tiny.controls, tiny.utility, tiny.tooltip })
        EXPECT_GE (r.getHeight(), 0);
    // With only 40 pixels of height the header still gets 26, and the bands after it shrink toward
    // zero but never below it.
    EXPECT_EQ (tiny.header.getHeight(), 26);

    // In both sizes the manager's width is 0.6 of the editor width: 468 of 780 and 702 of 1170.
    EXPECT_EQ (presetManagerBounds (780, 577), juce::Rectangle<int> (140, 12, 468, 323));
    EXPECT_EQ (presetManagerBounds (1170, 866), juce::Rectangle<int> (210, 19, 702, 484));
}
