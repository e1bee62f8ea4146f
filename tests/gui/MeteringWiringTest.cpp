// The metering row connected to a running processor: the displays see only the processor's
// published readings through their callbacks, and their clicks reach its operations.
#include <gtest/gtest.h>

#include "MeterDisplayRig.h"
#include "engine/ParameterIds.h"
#include "gui/MeteringWiring.h"
#include "metering/MeterRig.h"

namespace
{
namespace Id = ParameterIds;

// Members are built in declaration order: the base theme and seams first, then audio, refresh and
// the region on that theme; the constructor then sizes the region and connects it.
struct WiredRig : MeterDisplayRig
{
    explicit WiredRig (juce::AudioChannelSet layout = juce::AudioChannelSet::stereo())
        : audio (layout)
    {
        region.setSize (760, 379);
        MeteringWiring::connect (region, *audio, refresh);
    }

    /** With Energy and Foresight at 0 the limiter leaves a quiet tone alone, so the loudness it
        adds is Gain itself. */
    void makeTransparent()
    {
        audio.set (Id::energy, 0.0f);
        audio.set (Id::foresight, 0.0f);
    }

    // Reads the parameter's raw value, which the tests compare in the parameter's own units, e.g.
    // dB for TRIM.
    float parameter (const char* id) { return audio->getParameterTree().getRawParameterValue (id)->load(); }

    LoudnessPanel& panel() { return region.loudnessPanel; }

    MeterRig::Rig audio;
    LoudnessPanelRefresh refresh;
    MeteringRegion region{theme};
};
} // namespace

TEST (MeteringWiring, MatchAndTrimCommitThroughThePanel)
{
    WiredRig rig;
    rig.makeTransparent();
    // The tone sits at -20 dB and Gain adds 6, so integrated loudness should settle near -14 and
    // MATCH should read -6.
    rig.audio.set (Id::gain, 6.0f);
    rig.audio.run (3.0, MeterRig::tone (-20.0));

    // The panel learns the processor's readings only through this refresh.
    rig.panel().timerCallback();
    EXPECT_NEAR (rig.panel().lufsI, -14.0f, 1.0f);
    EXPECT_NEAR (rig.panel().matchValue, -6.0f, 0.05f);
    ASSERT_TRUE (rig.panel().trimCommitAvailable);

    GuiTestRig::click (rig.panel(), rig.panel().trimButtonArea().getCentre());
    // The 0.051 tolerance allows for TRIM's rounding to 0.1 dB.
    EXPECT_NEAR (rig.parameter (Id::trim), -5.8f, 0.051f); // 18 tanh (6 / 18), to TRIM's 0.1 dB step

    // The integrated readings start again: no figure, no button, and a second press does nothing.
    rig.panel().timerCallback();
    EXPECT_TRUE (std::isnan (rig.panel().matchValue));
    EXPECT_FALSE (rig.panel().trimCommitAvailable);
    // The commit is called directly because the button is no longer offered; TRIM stays at -5.8.
    rig.panel().onCommitTrim();
    EXPECT_NEAR (rig.parameter (Id::trim), -5.8f, 0.051f);
}

TEST (MeteringWiring, RefusedMatchIsSwitchedOffByTheRefresh)
{
    WiredRig rig;
    // MATCH is switched on before any audio has run.
    rig.audio.set (Id::match, 1.0f); // nothing integrated yet: refused
    ASSERT_TRUE (rig.audio->isMatchFailed());

    // The first refresh clears the failure and sets MATCH back to 0; the second checks what the
    // panel shows afterwards.
    rig.panel().timerCallback();
    EXPECT_FALSE (rig.audio->isMatchFailed());
    EXPECT_EQ (rig.parameter (Id::match), 0.0f);

    rig.panel().timerCallback();
    EXPECT_FALSE (rig.panel().driftMode);
    EXPECT_EQ (rig.panel().matchPulseUntil, 0.0) << "a refused capture does not pulse";
}

TEST (MeteringWiring, InputMeterReadsAndResetsOneSide)
{
    WiredRig rig;
    // The left channel peaks at 0.5 and the right at 0.25, that is 20·log10(0.5) ≈ -6.02 dB and
    // 20·log10(0.25) ≈ -12.04 dB.
    rig.audio.run (0.5, [] (int ch, long t)
                   { return (ch == 0 ? 0.5 : 0.25) * std::sin ((double) t * 0.05); });

    auto& meter = rig.region.inputMeter;
    meter.timerCallback();
    EXPECT_NEAR (meter.peakHold[0], -6.02f, 0.1f);
    EXPECT_NEAR (meter.peakHold[1], -12.04f, 0.1f);
    EXPECT_GT (meter.level[0], meter.level[1]);

    // A click at x = 60 resets only the right peak hold to the -140 floor; the left one keeps its
    // reading.
    GuiTestRig::click (meter, {60.0f, 100.0f});
    meter.timerCallback();
    EXPECT_EQ (meter.peakHold[1], -140.0f);
    EXPECT_NEAR (meter.peakHold[0], -6.02f, 0.1f);
}

TEST (MeteringWiring, StripDepthIsStoredAndRestored)
{
    {
        WiredRig rig;
        // A click 117 pixels in from the right edge at y = 12 stores -6 as the strip range in the
        // processor's EXTRA properties.
        GuiTestRig::click (rig.region.grStrip, {(float) rig.region.grStrip.getWidth() - 117.0f, 12.0f});
        EXPECT_EQ ((int) rig.audio->getExtraPropertyValue ("EXTRA", ExtraIds::grStripRange).getValue(), -6);
    }

    WiredRig rig;
    // A stored -7 comes back as a depth of -6, so the restored depth is not simply the stored
    // number.
    rig.audio->setExtraProperty (-7, ExtraIds::grStripRange);
    MeteringRegion reopened (rig.theme);
    // A second region connected to the same processor reads its depth from it when connected.
    MeteringWiring::connect (reopened, *rig.audio, rig.refresh);
    EXPECT_EQ (reopened.grStrip.getDepthDb(), -6);
}

TEST (MeteringWiring, StripShowsTheGripPeakTakenSinceTheLastTick)
{
    WiredRig rig;
    rig.makeTransparent();
    // Gain of 12 dB on a -3 dB tone drives the limiter, so the newest column shows sustained
    // reduction.
    rig.audio.set (Id::gain, 12.0f);
    rig.audio.run (1.0, MeterRig::tone (-3.0));

    rig.region.grStrip.timerCallback();
    const auto newest = rig.region.grStrip.column (GRStrip::numColumns - 1);
    EXPECT_LT (newest.sustained, 0.0f);
    EXPECT_LE (newest.peak, newest.sustained);

    // The grip peak was taken: with no audio in between, the next column carries none.
    rig.region.grStrip.timerCallback();
    const auto next = rig.region.grStrip.column (GRStrip::numColumns - 1);
    // With no grip taken since the last tick, the peak equals the sustained value.
    EXPECT_EQ (next.peak, next.sustained);
}

TEST (MeteringWiring, PanelClicksResetTheProcessorsReadouts)
{
    WiredRig rig;
    rig.audio.run (2.0, MeterRig::tone (-12.0));
    rig.panel().timerCallback();
    ASSERT_GT (rig.panel().lufsI, -140.0f);
    ASSERT_GT (rig.panel().tpMax, -140.0f);

    // The click lands 11 pixels below the top of the TP max row and resets only TP max; integrated
    // loudness keeps its reading.
    GuiTestRig::click (rig.panel(), {100.0f, (float) LoudnessPanel::rowY (LoudnessPanel::tpMaxRow, rig.panel().getRowLayout()) + 11.0f});
    rig.panel().timerCallback();
    EXPECT_EQ (rig.panel().tpMax, -140.0f);
    EXPECT_GT (rig.panel().lufsI, -140.0f);

    // A click at y = 330 resets integrated loudness.
    GuiTestRig::click (rig.panel(), {100.0f, 330.0f});
    rig.panel().timerCallback();
    EXPECT_EQ (rig.panel().lufsI, -140.0f);
}

TEST (MeteringWiring, TypedTrimReachesTheParameterAsANumber)
{
    WiredRig rig;
    // The attachment binds the panel's trim slider to TRIM, so typing in the label travels through
    // the slider to the parameter.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (rig.audio->getParameterTree(), Id::trim,
                                                                     rig.panel().trimSlider);
    auto& label = rig.panel().trimLabel;

    label.setText ("-3.5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.parameter (Id::trim), -3.5f);

    // Text that is not a number sets TRIM to 0.
    label.setText ("nan", juce::sendNotificationSync);
    EXPECT_EQ (rig.parameter (Id::trim), 0.0f);

    // 9 is held to TRIM's top of 6, and the label shows the held value with one decimal.
    label.setText ("9", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.parameter (Id::trim), 6.0f);
    EXPECT_EQ (label.getText(), "6.0");
}

TEST (MeteringWiring, ImmersiveLayoutAndItsReferenceSwitch)
{
    WiredRig rig (juce::AudioChannelSet::create7point1point4());
    auto& panel = rig.panel();
    panel.timerCallback();
    EXPECT_EQ (panel.layoutName, "7.1.4");
    EXPECT_TRUE (panel.hasLfe);
    EXPECT_TRUE (panel.foldDownAvailable);
    EXPECT_FALSE (panel.foldDownActive);

    const auto box = panel.referenceSwitchArea();
    // A click 4 pixels inside the right edge of the reference switch turns on the 5.1 reference in
    // the processor; the next refresh shows the fold-down active and the TP out row placed.
    GuiTestRig::click (panel, {box.getRight() - 4.0f, box.getCentreY()});
    EXPECT_TRUE (rig.audio->getMeterReference51());
    panel.timerCallback();
    EXPECT_TRUE (panel.foldDownActive);
    EXPECT_GE (LoudnessPanel::rowY (LoudnessPanel::tpOutRow, panel.getRowLayout()), 0);
}
