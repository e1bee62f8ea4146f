// The input meter: readout texts, bar fills and hold lines, the reset clicks, and what a refresh
// repaints.
#include <gtest/gtest.h>

#include "MeterDisplayRig.h"
#include "gui/controls/InputMeter.h"
#include "gui/controls/MeterText.h"

namespace
{
// The character the readouts use for negative values, as the expected texts below show.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

struct InputMeterRig : MeterDisplayRig
{
    InputMeterRig() { meter.setSize (80, 230); }

    // 30 px of the meter's height lie outside the bar: at 230 px tall, the bar is 200 px.
    int barHeight() const { return meter.getHeight() - 30; }

    /** Pixels of a colour inside the left bar (a full-scale hold line covers the frame's top). */
    int pixelsInLeftBar (juce::Colour c)
    {
        const auto image = GuiTestRig::paint (meter);
        // Counts pixels near the colour in a 10 px wide column from y 15, one row taller than the
        // bar.
        return GuiTestRig::countPixelsNear (image, {17, 15, 10, barHeight() + 1}, c, 4);
    }

    InputMeter meter{theme};
};
} // namespace

TEST (InputMeter, HeldPeakReadouts)
{
    // Readouts are held peaks with one decimal. Anything that rounds to −140.0 reads as −140.0
    // (−139.96 does, −139.9 does not), and NaN also shows −140.0.
    const struct
    {
        float hold;
        juce::String text;
    } cases[] = {
        {-3.04f, minus + "3.0"},
        {-140.0f, minus + "140.0"},
        {-139.96f, minus + "140.0"},
        {-139.9f, minus + "139.9"},
        {0.4f, "0.4"},
        {0.0f, "0.0"},
        {std::numeric_limits<float>::quiet_NaN(), minus + "140.0"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (MeterText::heldPeak (c.hold), c.text) << c.hold;
}

TEST (InputMeter, FillAndHoldFollowTheSixtyDecibelScale)
{
    InputMeterRig rig;
    const auto fill = rig.level (0.55f), hold = rig.level (0.85f);
    // The fill's pixel count when the bar is full: 10 columns × bar height, so 2000 for a 200 px
    // bar.
    const int interior = 10 * rig.barHeight();

    // Fill is linear from −60 dB (empty) to 0 dB (full), so −30 gives 0.5, and levels above 0 stay
    // full. A hold at or below −60 is not drawn.
    const struct
    {
        float level, peak;
        float fillFraction;
        bool holdShown;
    } cases[] = {
        {-60.0f, -60.0f, 0.0f, false},
        {-80.0f, -140.0f, 0.0f, false},
        {-30.0f, -12.0f, 0.5f, true},
        {0.0f, -1.0f, 1.0f, true},
        {6.0f, 3.0f, 1.0f, true},
    };

    for (const auto& c : cases)
    {
        // Meter state is written directly, and each check repaints from it.
        rig.meter.level[0] = c.level;
        rig.meter.peakHold[0] = c.peak;

        // The hold line covers 2 rows of the fill where they meet, the frame 1 row.
        EXPECT_NEAR ((float) rig.pixelsInLeftBar (fill) / (float) interior, c.fillFraction, 0.03f) << c.level;
        EXPECT_EQ (rig.pixelsInLeftBar (hold) > 0, c.holdShown) << c.peak;
    }
}

TEST (InputMeter, ClickOnABarClearsOnlyThatSide)
{
    InputMeterRig rig;
    std::vector<bool> resets;
    rig.meter.onResetPeak = [&] (bool right)
    { resets.push_back (right); };

    // Only x 60 (the right bar) and the left readout at (16, 5) reset, in that order. The gap at x
    // 30 and x 67 do nothing.
    GuiTestRig::click (rig.meter, {60.0f, 100.0f});
    GuiTestRig::click (rig.meter, {30.0f, 100.0f}); // between the bars
    GuiTestRig::click (rig.meter, {16.0f, 5.0f});   // the left bar's readout
    GuiTestRig::click (rig.meter, {67.0f, 100.0f}); // just right of the right bar

    EXPECT_EQ (resets, (std::vector<bool>{true, false}));
}

TEST (InputMeter, HoverTextAndCursor)
{
    InputMeterRig rig;
    juce::String shown = "unset";
    rig.meter.onHoverText = [&] (const juce::String& t)
    { shown = t; };

    // Entering over the left bar shows the help and marks bar 0. x 40, between the bars, marks
    // none (−1).
    rig.meter.mouseEnter (GuiTestRig::mouseEvent (rig.meter, {20.0f, 50.0f}));
    EXPECT_EQ (shown, juce::String::fromUTF8 ("Input peak \xe2\x80\x94 sample peak with hold. Click to reset."));
    EXPECT_EQ (rig.meter.getHoveredBar(), 0);

    rig.meter.mouseMove (GuiTestRig::mouseEvent (rig.meter, {40.0f, 50.0f}));
    EXPECT_EQ (rig.meter.getHoveredBar(), -1);

    rig.meter.mouseExit (GuiTestRig::mouseEvent (rig.meter, {100.0f, 50.0f}));
    EXPECT_EQ (shown, juce::String());
}

TEST (InputMeter, RefreshRepaintsOnlyTheBarThatChanged)
{
    InputMeterRig rig;
    float rightLevel = -20.0f;
    rig.meter.onRefresh = [&] (InputMeter& m)
    {
        m.level = {-20.0f, rightLevel};
        m.peakHold = {-6.0f, -6.0f};
    };

    // The first refresh repaints because nothing has been drawn yet. A second one with the same
    // values repaints nothing.
    rig.meter.timerCallback();
    EXPECT_FALSE (rig.meter.getLastRefreshArea().isEmpty());

    rig.meter.timerCallback();
    EXPECT_TRUE (rig.meter.getLastRefreshArea().isEmpty()) << "nothing changed";

    rightLevel = -10.0f;
    rig.meter.timerCallback();
    const auto area = rig.meter.getLastRefreshArea().getBounds();
    // The area must start right of x 28, away from the left bar, and must cover the right bar's
    // column from x 55 and y 16.
    EXPECT_GT (area.getX(), 28) << "the left bar is left alone";
    EXPECT_TRUE (area.contains (juce::Rectangle<int> (55, 16, 12, rig.barHeight())));

    // A change too small to move a pixel repaints nothing.
    rightLevel = -10.001f;
    // A 0.001 dB change moves no pixel, so the area stays empty.
    rig.meter.timerCallback();
    EXPECT_TRUE (rig.meter.getLastRefreshArea().isEmpty());
}
