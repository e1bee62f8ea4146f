// The gain-reduction strip: scale and grid per depth, the depth buttons and the stored depth,
// the history scrolling, the markers and their labels, and what a tick repaints.
#include <gtest/gtest.h>

#include "MeterDisplayRig.h"
#include "gui/controls/GRStrip.h"

namespace
{
// The fixed 464 x 230 size gives every pixel position in these tests a known place; the plot spans
// 200 pixels in height.
struct StripRig : MeterDisplayRig
{
    StripRig() { strip.setSize (464, 230); }

    int w() const { return strip.getWidth(); }
    int h() const { return strip.getHeight(); }

    // Calls the timer callback directly, so each call is exactly one history step and no real
    // timer is involved.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            strip.timerCallback();
    }

    // The buttons are placed from the right edge: "−" at w - 117 and "+" at w - 67, both at the
    // height of the button row.
    void pressMinus() { GuiTestRig::click (strip, {(float) w() - 117.0f, 12.0f}); }
    void pressPlus() { GuiTestRig::click (strip, {(float) w() - 67.0f, 12.0f}); }

    GRStrip strip{theme};
};
} // namespace

TEST (GRStrip, ScaleAndGridForEachDepth)
{
    StripRig rig;
    // The plot starts at y = 25 and spans q = h - 30 = 200 pixels. For example, -2 dB at depth -4
    // lands at 25 + 0.5 * 200 = 125. Values below the depth clamp to the floor, and +1 dB clamps
    // to the top.
    const float top = 25.0f, q = (float) rig.h() - 30.0f;

    const struct
    {
        int presses;
        int depth;
        std::vector<int> grid;
        float db;
        float fraction;
    } cases[] = {
        {0, -4, {0, -1, -2, -3, -4}, -2.0f, 0.5f},
        {0, -4, {0, -1, -2, -3, -4}, -6.0f, 1.0f},
        {0, -4, {0, -1, -2, -3, -4}, 1.0f, 0.0f},
        {1, -6, {0, -2, -4, -6}, -3.0f, 0.5f},
        {1, -8, {0, -2, -4, -6, -8}, -2.0f, 0.25f},
        {1, -12, {0, -3, -6, -9, -12}, -9.0f, 0.75f},
    };

    // The rig is shared across cases, so presses add up: each one-press case moves one entry
    // deeper, -4 → -6 → -8 → -12.
    for (const auto& c : cases)
    {
        for (int i = 0; i < c.presses; ++i)
            rig.pressMinus();

        EXPECT_EQ (rig.strip.getDepthDb(), c.depth);
        EXPECT_EQ (GRStrip::gridLinesDb (c.depth), c.grid);
        EXPECT_FLOAT_EQ (rig.strip.yForDb (c.db), top + c.fraction * q) << c.depth << " " << c.db;
    }

    // The 180 columns run from x = 30 to w - 10 = 454.
    EXPECT_FLOAT_EQ (rig.strip.columnX (0), 30.0f);
    EXPECT_FLOAT_EQ (rig.strip.columnX (179), (float) rig.w() - 10.0f);
}

TEST (GRStrip, SustainedReductionFillsTheStripToItsDepth)
{
    StripRig rig;
    rig.strip.source = []
    { return GRSample{-2.0f, -2.0f}; };
    rig.tick (GRStrip::numColumns);

    // Depth -4: -2 dB fills the upper half. Probe between the dashed grid lines.
    const auto background = rig.theme.getBackground();
    const auto image = GuiTestRig::paint (rig.strip);
    const float q = (float) rig.h() - 30.0f;
    // At depth -4 the grid lines fall at 0, 25, 50, 75 and 100 percent. The probes at 30% and 60%
    // therefore sit between dashed lines: one inside the filled half, one below it.
    const juce::Rectangle<int> filled (100, juce::roundToInt (25.0f + 0.3f * q), 200, 10);
    const juce::Rectangle<int> empty (100, juce::roundToInt (25.0f + 0.6f * q), 200, 10);

    EXPECT_EQ (GuiTestRig::countPixelsNear (image, filled, background, 2), 0);
    EXPECT_EQ (GuiTestRig::countPixelsDifferentFrom (image, empty, background, 2), 0);
    GuiTestRig::saveSnapshot (image, "grstrip-half-depth");
}

TEST (GRStrip, DepthButtonsStopAtTheEndsOfTheTable)
{
    StripRig rig;
    std::vector<int> reported;
    rig.strip.onRangeChanged = [&] (int depth)
    { reported.push_back (depth); };

    // "+" at -4 and the last "−" at -12 change nothing, so only three depths are reported.
    rig.pressPlus(); // already at -4
    for (int i = 0; i < 4; ++i)
        rig.pressMinus(); // the fourth is at -12 already

    EXPECT_EQ (reported, (std::vector<int>{-6, -8, -12}));
    EXPECT_EQ (rig.strip.getDepthDb(), -12);

    // The disabled "−" is drawn at the frame level, the enabled "+" brighter (inside the outlines,
    // at 2x so that the glyphs cover whole pixels).
    const auto image = GuiTestRig::paint (rig.strip, 2.0f);
    const auto brightestGreen = [&] (juce::Rectangle<int> box)
    {
        int brightest = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getGreen());
        return brightest;
    };

    // The render is at 2x, so the button's left edge (w - 124 or w - 74) is doubled. The box then
    // starts 4 pixels inside the outline.
    const int minusText = brightestGreen ({2 * (rig.w() - 124) + 4, 15, 20, 20});
    const int plusText = brightestGreen ({2 * (rig.w() - 74) + 4, 15, 20, 20});
    EXPECT_LE (minusText, rig.level (0.18f).getGreen() + 2);
    EXPECT_GE (plusText, rig.level (0.3f).getGreen() - 2);
}

TEST (GRStrip, StoredDepthRestoresToTheNearestTableEntry)
{
    // The stored value snaps to the nearest of -4, -6, -8 and -12. Ties go to the lower index: -5
    // gives -4, -7 gives -6, and -10 gives -8. Values past either end clamp, and NaN gives -4.
    const struct
    {
        float stored;
        int depth;
    } cases[] = {
        {-7.0f, -6}, // equal distance to -6 and -8: the lower index
        {-20.0f, -12},
        {0.0f, -4},
        {3.0f, -4},
        {-5.0f, -4},
        {-10.0f, -8},
        {-8.4f, -8},
        {std::numeric_limits<float>::quiet_NaN(), -4},
    };

    for (const auto& c : cases)
    {
        StripRig rig;
        int calls = 0;
        rig.strip.onRangeChanged = [&] (int)
        { ++calls; };
        rig.strip.restoreDepth (c.stored);
        EXPECT_EQ (rig.strip.getDepthDb(), c.depth) << c.stored;
        // Restoring does not fire onRangeChanged, so a depth read back from state is not written
        // back again.
        EXPECT_EQ (calls, 0) << "a restored depth is not stored again";
    }
}

TEST (GRStrip, HistoryScrollsOneColumnPerTick)
{
    StripRig rig;
    float next = 0.0f;
    // Tick k gives a sustained value of -0.01k and a peak one dB lower.
    rig.strip.source = [&]
    { next -= 0.01f; return GRSample { next, next - 1.0f }; };

    // After 200 ticks the newest column holds tick 200 (-2.0), and the oldest holds tick 21 (-0.21
    // sustained, -1.21 peak). The first 20 samples have scrolled out.
    rig.tick (200);
    EXPECT_NEAR (rig.strip.column (179).sustained, -2.0f, 1.0e-4f);
    EXPECT_NEAR (rig.strip.column (0).sustained, -0.21f, 1.0e-4f);
    EXPECT_NEAR (rig.strip.column (0).peak, -1.21f, 1.0e-4f);
}

TEST (GRStrip, MarkersTakeTheColumnPeakAndAgeOut)
{
    StripRig rig;
    float next = 0.0f;
    rig.strip.source = [&]
    { next -= 0.01f; return GRSample { 0.0f, next }; };
    rig.tick (180);

    // A click at the right edge marks the newest column; it reaches the left edge after 179
    // ticks and is gone on the next.
    GuiTestRig::click (rig.strip, {(float) rig.w() - 10.0f, 100.0f});
    ASSERT_EQ (rig.strip.getMarkers().size(), 1u);
    EXPECT_EQ (rig.strip.getMarkers()[0].position, 179);
    EXPECT_NEAR (rig.strip.getMarkers()[0].value, -1.8f, 1.0e-4f);

    rig.tick (179);
    ASSERT_EQ (rig.strip.getMarkers().size(), 1u);
    // The marker's column is its position minus its age, so it scrolls left with the history. It
    // is dropped once that column would go below 0.
    EXPECT_EQ (rig.strip.getMarkers()[0].position - rig.strip.getMarkers()[0].age, 0);
    rig.tick();
    EXPECT_TRUE (rig.strip.getMarkers().empty());

    // Left of the plot a press marks nothing; the 17th marker pushes out the oldest.
    GuiTestRig::click (rig.strip, {29.0f, 100.0f});
    EXPECT_TRUE (rig.strip.getMarkers().empty());

    // Presses at x = 40, 60, …, 360 make 17 markers. The list holds 16, so the one at x = 40 is
    // dropped.
    for (int i = 0; i < 17; ++i)
        GuiTestRig::click (rig.strip, {40.0f + 20.0f * (float) i, 100.0f});

    ASSERT_EQ (rig.strip.getMarkers().size(), 16u);
    EXPECT_EQ (rig.strip.getMarkers().front().position, rig.strip.columnAt (60));
    EXPECT_EQ (rig.strip.getMarkers().back().position, rig.strip.columnAt (360));
}

TEST (GRStrip, MarkerLabelsStackInsteadOfOverlapping)
{
    StripRig rig;
    // Three markers at the same point stack 2 pixels apart in one column, the first label starting
    // 6 pixels below the press.
    for (int i = 0; i < 3; ++i)
        GuiTestRig::click (rig.strip, {200.0f, 60.0f});

    auto boxes = rig.strip.markerLabelBoxes();
    ASSERT_EQ (boxes.size(), 3u);
    EXPECT_FLOAT_EQ (boxes[0].getY(), 66.0f);
    EXPECT_FLOAT_EQ (boxes[1].getY(), boxes[0].getBottom() + 2.0f);
    EXPECT_FLOAT_EQ (boxes[2].getY(), boxes[1].getBottom() + 2.0f);
    EXPECT_FLOAT_EQ (boxes[1].getX(), boxes[0].getX());

    // Near the bottom the labels stay inside the plot, the last ones resting on its floor.
    for (int i = 0; i < 10; ++i)
        GuiTestRig::click (rig.strip, {200.0f, (float) rig.h() - 20.0f});

    boxes = rig.strip.markerLabelBoxes();
    for (const auto& b : boxes)
        EXPECT_LE (b.getBottom(), (float) rig.h() - 5.0f + 1.0e-4f);
    EXPECT_FLOAT_EQ (boxes.back().getBottom(), (float) rig.h() - 5.0f);

    // At the right edge a label is pulled inside the plot.
    StripRig edge;
    // A label for the newest column would run past the plot, so it is moved left until its right
    // edge meets w - 10.
    GuiTestRig::click (edge.strip, {(float) edge.w() - 10.0f, 100.0f});
    EXPECT_FLOAT_EQ (edge.strip.markerLabelBoxes()[0].getRight(), (float) edge.w() - 10.0f);

    GuiTestRig::snapshot (rig.strip, "grstrip-stacked-markers");
}

TEST (GRStrip, AFlatStripIsNotRepaintedWhileNothingMoves)
{
    StripRig rig;
    float value = 0.0f;
    rig.strip.source = [&]
    { return GRSample{value, value}; };

    // Adding 0 dB to a history already all at 0 dB changes no pixel, so nothing is marked for
    // repaint.
    rig.tick();
    EXPECT_TRUE (rig.strip.getLastRefreshArea().isEmpty()) << "0 dB into an all-0 dB strip";

    value = -1.0f;
    rig.tick();
    EXPECT_FALSE (rig.strip.getLastRefreshArea().isEmpty());

    // The step scrolls across the strip: repainted until every column holds -1 dB.
    rig.tick (GRStrip::numColumns - 1);
    EXPECT_FALSE (rig.strip.getLastRefreshArea().isEmpty());
    rig.tick();
    EXPECT_TRUE (rig.strip.getLastRefreshArea().isEmpty());

    // A marker moves with the picture.
    GuiTestRig::click (rig.strip, {200.0f, 100.0f});
    // The samples are flat, but the marker moves each tick, so the tick still repaints.
    rig.tick();
    EXPECT_FALSE (rig.strip.getLastRefreshArea().isEmpty());
}

TEST (GRStrip, HoverOverTheButtons)
{
    StripRig rig;
    juce::String shown = "unset";
    rig.strip.onHoverText = [&] (const juce::String& t)
    { shown = t; };

    // Anywhere in the plot away from the buttons, the general history text is shown.
    rig.strip.mouseEnter (GuiTestRig::mouseEvent (rig.strip, {100.0f, 100.0f}));
    EXPECT_EQ (shown, "6 seconds of gain reduction history");

    // y = 6 hits "−" (1) and y = 19 hits "+" (2). At y = 19.5 nothing is hit, so the lower edge of
    // the button boxes lies between 19 and 19.5.
    rig.strip.mouseMove (GuiTestRig::mouseEvent (rig.strip, {(float) rig.w() - 120.0f, 6.0f}));
    EXPECT_EQ (rig.strip.getHoveredButton(), 1);
    rig.strip.mouseMove (GuiTestRig::mouseEvent (rig.strip, {(float) rig.w() - 70.0f, 19.0f}));
    EXPECT_EQ (rig.strip.getHoveredButton(), 2);
    rig.strip.mouseMove (GuiTestRig::mouseEvent (rig.strip, {(float) rig.w() - 70.0f, 19.5f}));
    EXPECT_EQ (rig.strip.getHoveredButton(), 0);

    rig.strip.mouseMove (GuiTestRig::mouseEvent (rig.strip, {(float) rig.w() - 120.0f, 6.0f}));
    // Leaving the strip clears the hover text and the hovered button, even if a button was hovered
    // just before.
    rig.strip.mouseExit (GuiTestRig::mouseEvent (rig.strip, {-5.0f, 6.0f}));
    EXPECT_EQ (shown, juce::String());
    EXPECT_EQ (rig.strip.getHoveredButton(), 0);
}
