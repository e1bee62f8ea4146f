// The metering row as a whole: how its width is shared, and PNG snapshots of it in both themes
// for stereo, 5.1 and 7.1.4 measured on its 5.1 fold-down, fed a loud moment (gain reduction,
// an over, negative correlation, MATCH shown), at 1x and 2x.
#include <gtest/gtest.h>

#include "MeterDisplayRig.h"
#include "gui/controls/LoudnessPanelRefresh.h"
#include "gui/controls/MeteringRegion.h"

#include <cmath>

namespace
{
/** A deterministic loud moment on every display of the region. */
struct LoudMoment
{
    // Every field gets a fixed figure, so each snapshot comes out the same on every run; only the
    // layout name and its three flags change from case to case.
    static LoudnessPanelRefresh::Readings loudness (const juce::String& layout, bool hasLfe, bool exceeds51, bool on51)
    {
        LoudnessPanelRefresh::Readings r;
        r.layoutName = layout;
        r.hasLfe = hasLfe;
        r.layoutExceeds51 = exceeds51;
        r.meterReference51 = on51;
        r.lfePeakDb = -2.4f;
        r.integratedLufs = -9.8f;
        r.shortTermLufs = -8.9f;
        r.momentaryLufs = -7.6f;
        r.loudnessRange = 5.4f;
        r.inputIntegratedLufs = -14.0f;
        r.inputShortTermLufs = -13.1f;
        r.gatedBlocks = r.inputGatedBlocks = 120;
        r.foldDownTruePeakDb = -0.8f;
        r.outputSamplePeakDb = -1.2f;
        r.truePeakMaxDb = 0.4f;
        r.truePeakOver = true;
        r.correlation = -0.35f;
        r.trimPeakDb = 0.3f;
        r.sustainedGrDb = 2.4f;
        r.peakGrHeldDb = 4.1f;
        r.grMaxDb = 6.8f;
        return r;
    }

    /** Six seconds of gain reduction: a slow swell of sustained reduction with grip catches. */
    static GRSample stripSample (int tick)
    {
        // Ticks are counted at 30 per second, so tick 30 gives t = 1.0 and tick 180 gives t = 6.0.
        const float t = (float) tick / 30.0f;
        // The swell is negated and clamped at zero, so sustained never goes above 0; at tick 0 the
        // sines vanish and sustained is -1.6.
        const float sustained = -juce::jmax (0.0f, 1.6f + 1.2f * std::sin (t * 1.3f) + 0.4f * std::sin (t * 5.1f));
        // Grip is added only on ticks divisible by 11 or 17; tick 0 is both, giving 1.0 + 2.5·|sin
        // 0| = 1.0 and the sample {-1.6, -2.6}; grip is never negative, so the peak is never above
        // sustained.
        const float grip = (tick % 11 == 0 || tick % 17 == 0) ? 1.0f + 2.5f * std::abs (std::sin (t * 3.7f)) : 0.0f;
        return {sustained, sustained - grip};
    }

    // Each display is fed once through its own timerCallback, with a callback or source set just
    // for that call: first the input meter, then the strip, then the loudness panel.
    static void feed (MeteringRegion& region, PhosphorTheme&, const LoudnessPanelRefresh::Readings& readings)
    {
        // The stub writes fixed levels and peak holds in place of measured ones; the right peak
        // hold of -0.04 lies just under 0 dB.
        region.inputMeter.onRefresh = [] (InputMeter& m)
        {
            m.level = {-8.3f, -9.6f};
            m.peakHold = {-2.1f, -0.04f};
        };
        region.inputMeter.timerCallback();

        int tick = 0;
        // The lambda holds tick by reference and advances it on each call, so each pull from
        // source takes the next sample in order.
        region.grStrip.source = [&tick]
        { return stripSample (tick++); };
        // The loop runs numColumns ticks, so every column holds a sample; the clicks at ticks 120
        // and 150 land on columns 179 and 170 at y = 70.
        for (int i = 0; i < GRStrip::numColumns; ++i)
        {
            region.grStrip.timerCallback();
            if (i == 120)
                GuiTestRig::click (region.grStrip, {region.grStrip.columnX (179), 70.0f});
            if (i == 150)
                GuiTestRig::click (region.grStrip, {region.grStrip.columnX (170), 70.0f});
        }
        // The source is cleared because its lambda refers to the local tick, which no longer
        // exists once feed returns.
        region.grStrip.source = nullptr;

        LoudnessPanelRefresh refresh;
        // The readings are applied at the panel's current time; the callback captures the local
        // refresh by reference, so it is cleared straight after use.
        region.loudnessPanel.onRefresh = [&] (LoudnessPanel& p)
        { refresh.apply (p, readings, LoudnessPanel::nowMs()); };
        region.loudnessPanel.timerCallback();
        region.loudnessPanel.onRefresh = nullptr;
        // A synchronous notification makes the trim change take effect before the snapshot is
        // taken.
        region.loudnessPanel.trimSlider.setValue (-1.5, juce::sendNotificationSync);
    }
};
} // namespace

TEST (MeteringRegion, SharesItsWidthBetweenTheDisplays)
{
    MeterDisplayRig rig;
    MeteringRegion region (rig.theme);

    // The meter is 80 wide, then an 8-pixel gap, then the strip, another 8-pixel gap, and a
    // 200-wide panel; the strip takes what is left, e.g. 760 − 80 − 8 − 8 − 200 = 464.
    const struct
    {
        int w;
        juce::Rectangle<int> meter, strip, panel;
    } cases[] = {
        {760, {0, 0, 80, 379}, {88, 0, 464, 379}, {560, 0, 200, 379}},
        {300, {0, 0, 80, 379}, {88, 0, 4, 379}, {100, 0, 200, 379}},
        {100, {0, 0, 80, 379}, {88, 0, 0, 379}, {88, 0, 12, 379}},
        {50, {0, 0, 50, 379}, {50, 0, 0, 379}, {50, 0, 0, 379}},
    };

    // At 300 the strip keeps 4 pixels; at 100 the strip is 0 and the panel gets the last 12; at 50
    // the meter shrinks to 50 and the others sit at x = 50 with no width.
    for (const auto& c : cases)
    {
        region.setSize (c.w, 379);
        EXPECT_EQ (region.inputMeter.getBounds(), c.meter) << c.w;
        EXPECT_EQ (region.grStrip.getBounds(), c.strip) << c.w;
        EXPECT_EQ (region.loudnessPanel.getBounds(), c.panel) << c.w;
    }
}

TEST (MeteringRegion, SnapshotsOfALoudMoment)
{
    const struct
    {
        const char* name;
        const char* layout;
        bool lfe, exceeds51, on51;
    } layouts[] = {
        {"stereo", "STEREO", false, false, false},
        {"5.1", "5.1", true, false, false},
        {"7.1.4-ref51", "7.1.4", true, true, true},
    };

    // A new rig and region are built for each theme and layout, so no clicks or readings carry
    // over from one snapshot to the next.
    for (const auto type : {PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green})
    {
        for (const auto& l : layouts)
        {
            MeterDisplayRig rig;
            rig.theme.setType (type);
            MeteringRegion region (rig.theme);
            region.setSize (760, 379);

            // The true-peak dot lit and the fast correlation pulse at its brightest.
            rig.seams.milliseconds = 1375;
            LoudMoment::feed (region, rig.theme, LoudMoment::loudness (l.layout, l.lfe, l.exceeds51, l.on51));

            const juce::String theme = type == PhosphorThemeType::P3Amber ? "amber" : "green";
            for (const float scale : {1.0f, 2.0f})
            {
                // For example, "metering-amber-5.1-2x".
                const auto name = "metering-" + theme + "-" + l.name + "-" + juce::String ((int) scale) + "x";
                const auto image = GuiTestRig::snapshot (region, name, scale);
                // The image is 760 pixels wide at 1x and 1520 at 2x.
                ASSERT_EQ (image.getWidth(), juce::roundToInt (760 * scale));

                // Every display drew something of its own on the background.
                const auto bg = rig.theme.getBackground();
                // Each display's bounds are scaled into image pixels; at 2x the strip's {88, 0,
                // 464, 379} becomes {176, 0, 928, 758}.
                for (auto* c : std::initializer_list<juce::Component*>{&region.inputMeter, &region.grStrip, &region.loudnessPanel})
                    EXPECT_GT (GuiTestRig::countPixelsDifferentFrom (image, (c->getBounds().toFloat() * scale).toNearestInt(), bg), 100) << name;
            }
        }
    }
}
