// The loudness panel: where its rows sit for each layout, which row a click lands in, what each
// click asks for, the refresh contract (layout flags, correlation warning, MATCH / DRIFT and
// "→ TRIM"), the painted states that carry meaning, the TRIM field and what a refresh repaints.
#include <gtest/gtest.h>

#include "MeterDisplayRig.h"
#include "gui/JuceCompat.h"
#include "gui/controls/LoudnessPanelRefresh.h"
#include "gui/controls/MeterText.h"

#include <map>

namespace
{
using Panel = LoudnessPanel;
using Readings = LoudnessPanelRefresh::Readings;

// Negative match figures are expected to start with this character rather than an ASCII '-', as
// the match test compares.
const juce::String minus = juce::String::charToString ((juce::juce_wchar) 0x2212);

Readings stereoReadings()
{
    // Only layoutName is set; every other reading keeps its default.
    Readings r;
    r.layoutName = "STEREO";
    return r;
}

// An immersive layout with an LFE that is wider than 5.1. reference51 chooses the 5.1 reference,
// which adds the TP OUT row (layout R in the row table).
Readings immersiveReadings (bool reference51)
{
    Readings r;
    r.layoutName = "7.1.4";
    r.hasLfe = true;
    r.layoutExceeds51 = true;
    r.meterReference51 = reference51;
    return r;
}

/** Integrated readings on both sides, as after a few seconds of programme. */
Readings withMatch (Readings r, float input, float output)
{
    r.inputIntegratedLufs = input;
    r.integratedLufs = output;
    // Both gated-block counts are set because the match figure needs input gated blocks; with
    // inputGatedBlocks at 0 the figure is NaN.
    r.gatedBlocks = r.inputGatedBlocks = 40;
    return r;
}

struct PanelRig : MeterDisplayRig
{
    PanelRig()
    {
        panel.setSize (200, 379);
        // onRefresh runs the shared LoudnessPanelRefresh on the rig's current readings at the
        // panel's clock.
        panel.onRefresh = [this] (Panel& p)
        { refresh.apply (p, readings, Panel::nowMs()); };
        // Records each requested reset target in order, so a test can compare the whole list.
        panel.onReset = [this] (Panel::ResetTarget t)
        { resets.push_back (t); };
    }

    // One timer tick: store the readings and let the panel call onRefresh, the same path a running
    // timer takes.
    void show (const Readings& r)
    {
        readings = r;
        panel.timerCallback();
    }

    // The row top for the layout the last refresh chose; a row absent from that layout gives −1.
    int y (int type) const { return Panel::rowY (type, panel.getRowLayout()); }

    // Clicks 11 px below the row top, the middle of a 22 px row.
    void clickRow (int type, float x = 100.0f) { GuiTestRig::click (panel, { x, (float) y (type) + 11.0f }); }

    /** Pixels near a colour in the right-hand value area of a row. */
    int valuePixels (int type, juce::Colour c, int tolerance = 3)
    {
        const auto image = GuiTestRig::paint (panel);
        // Counts only the value area, x 120 to 196 over 18 px of the row, so label text on the
        // left never counts.
        return GuiTestRig::countPixelsNear (image, { 120, y (type) + 2, 76, 18 }, c, tolerance);
    }

    Panel panel { theme };
    LoudnessPanelRefresh refresh;
    // Readings start as stereo; each test's first show sets the layout it needs.
    Readings readings = stereoReadings();
    std::vector<Panel::ResetTarget> resets;
};
}   // namespace

TEST (LoudnessPanel, RowPositionsForEachLayout)
{
    enum
    {
        S,
        F,
        M,
        A,
        R
    };   // stereo, 5.1, mono, 7.1.4 with the 5.1 choice, 7.1.4 measuring on 5.1
    // In the table −1 means the row is absent. Rows are mostly 22 px apart, with wider gaps above
    // TRIM (90 to 116) and above LUFS-I (160 to 184). In layout R the reset row ends at 356 + 22 =
    // 378, inside the 379 px panel.
    const Panel::RowLayout layouts[] = {
        { true, false, false, false },
        { false, true, false, false },
        { false, false, false, false },
        { false, true, true, false },
        { false, true, true, true },
    };

    // clang-format off
    // type:          S     F     M     A     R
    const std::map<int, std::array<int, 5>> expected {
        { Panel::peakOutRow,     {   0,    0,    0,    0,    0 } },
        { Panel::correlationRow, {  22,   -1,   -1,   -1,   -1 } },
        { Panel::lfePeakRow,     {  -1,   22,   -1,   22,   22 } },
        { Panel::grSlowRow,      {  46,   46,   24,   46,   46 } },
        { Panel::grFastRow,      {  68,   68,   46,   68,   68 } },
        { Panel::grMaxRow,       {  90,   90,   68,   90,   90 } },
        { Panel::trimRow,        { 116,  116,   94,  116,  116 } },
        { Panel::trimPeakRow,    { 138,  138,  116,  138,  138 } },
        { Panel::tpMaxRow,       { 160,  160,  138,  160,  160 } },
        { Panel::lufsIRow,       { 184,  184,  162,  184,  184 } },
        { Panel::tpOutRow,       {  -1,   -1,   -1,   -1,  205 } },
        { Panel::referenceRow,   {  -1,   -1,   -1,  206,  226 } },
        { Panel::matchRow,       { 206,  206,  184,  228,  247 } },
        { Panel::lufsSRow,       { 228,  228,  206,  250,  268 } },
        { Panel::lufsMRow,       { 250,  250,  228,  272,  289 } },
        { Panel::lraRow,         { 272,  272,  250,  294,  310 } },
        { Panel::plrRow,         { 294,  294,  272,  316,  331 } },
        { Panel::resetRow,       { 320,  320,  298,  342,  356 } },
    };
    // clang-format on
    // (With both fold-down rows under an LFE row the rows below LUFS-I close up to 21 px, so
    // that the reset row ends inside the 379 px the editor gives the panel.)

    for (const auto& [type, ys] : expected)
        for (int l : { S, F, M, A, R })
            EXPECT_EQ (Panel::rowY (type, layouts[l]), ys[(size_t) l]) << "type " << type << " layout " << l;
}

TEST (LoudnessPanel, HitTestByRowBand)
{
    // A row's band is not always 22 px. GR MAX reaches down to TRIM at 116 and TP MAX to LUFS-I,
    // while LFE stops at 44, leaving 44 to 46 empty; mono leaves 22 to 24 empty. Band ends are
    // half-open: 21.9 is still PEAK OUT, 22.0 is the next row, and 342.0 is past the reset row
    // that starts at 320.
    const Panel::RowLayout stereo { true, false, false, false }, surround { false, true, false, false },
        mono { false, false, false, false }, folded { false, true, true, true };

    const struct
    {
        Panel::RowLayout layout;
        float y;
        int type;
    } cases[] = {
        { stereo, -0.5f, Panel::noRow },
        { stereo, 0.0f, Panel::peakOutRow },
        { stereo, 21.9f, Panel::peakOutRow },
        { stereo, 22.0f, Panel::correlationRow },
        { stereo, 45.9f, Panel::correlationRow },
        { stereo, 46.0f, Panel::grSlowRow },
        { stereo, 112.0f, Panel::grMaxRow },   // the GR MAX band reaches down to TRIM
        { stereo, 180.0f, Panel::tpMaxRow },   // ... and TP MAX's to LUFS-I
        { stereo, 320.0f, Panel::resetRow },
        { stereo, 341.9f, Panel::resetRow },
        { stereo, 342.0f, Panel::noRow },
        { surround, 30.0f, Panel::lfePeakRow },
        { surround, 44.0f, Panel::noRow },   // the gap above GR SLOW
        { mono, 22.0f, Panel::noRow },
        { mono, 24.0f, Panel::grSlowRow },
        { mono, 300.0f, Panel::resetRow },
        { folded, 204.9f, Panel::lufsIRow },
        { folded, 205.0f, Panel::tpOutRow },
        { folded, 226.0f, Panel::referenceRow },
        { folded, 246.9f, Panel::referenceRow },
        { folded, 247.0f, Panel::matchRow },
        { folded, 377.9f, Panel::resetRow },
        { folded, 378.0f, Panel::noRow },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Panel::rowAt (c.y, c.layout), c.type) << c.y;
}

TEST (LoudnessPanel, RowClicksAskForTheirReset)
{
    PanelRig rig;
    rig.show (immersiveReadings (true));   // every clickable readout is shown

    const struct
    {
        int type;
        std::vector<Panel::ResetTarget> targets;
    } cases[] = {
        { Panel::grMaxRow, { Panel::ResetTarget::grMax } },
        { Panel::trimPeakRow, { Panel::ResetTarget::trimPeak } },
        { Panel::tpMaxRow, { Panel::ResetTarget::tpMax } },
        { Panel::lufsIRow, { Panel::ResetTarget::integrated } },
        { Panel::lraRow, { Panel::ResetTarget::lra } },
        { Panel::lfePeakRow, { Panel::ResetTarget::lfePeak } },
        { Panel::tpOutRow, { Panel::ResetTarget::tpOut } },
        { Panel::peakOutRow, {} },
        { Panel::grSlowRow, {} },
        { Panel::lufsSRow, {} },
        { Panel::plrRow, {} },
    };

    for (const auto& c : cases)
    {
        // Each click starts from a cleared list. Rows that hold a value ask for exactly their own
        // reset, and live readouts ask for nothing.
        rig.resets.clear();
        rig.clickRow (c.type);
        EXPECT_EQ (rig.resets, c.targets) << "type " << c.type;
    }

    // The held row flashes for 100 ms.
    rig.clickRow (Panel::lraRow);
    EXPECT_TRUE (rig.panel.isFlashing (Panel::lraRow));
    // seams is the rig's clock; 100 ms later the flash has ended.
    rig.seams.advance (100);
    EXPECT_FALSE (rig.panel.isFlashing (Panel::lraRow));

    // Without onReset a click on a held row does nothing.
    rig.panel.onReset = nullptr;
    // With onReset cleared a held-row click flashes nothing either.
    rig.clickRow (Panel::grMaxRow);
    EXPECT_FALSE (rig.panel.isFlashing (Panel::grMaxRow));
}

TEST (LoudnessPanel, TheWholeResetBandResetsEverything)
{
    PanelRig rig;
    rig.show (stereoReadings());

    GuiTestRig::click (rig.panel, { 2.0f, 330.0f });   // far left of the button
    EXPECT_EQ (rig.resets, (std::vector<Panel::ResetTarget> { Panel::ResetTarget::all }));
    EXPECT_FALSE (rig.panel.isResetPressed()) << "released on mouse up";
    EXPECT_TRUE (rig.panel.isFlashing (Panel::resetRow));

    // A press alone shows the button pressed; the release clears it, and by then the list holds
    // the second reset request.
    rig.panel.mouseDown (GuiTestRig::mouseEvent (rig.panel, { 150.0f, 340.0f }));
    EXPECT_TRUE (rig.panel.isResetPressed());
    rig.panel.mouseUp (GuiTestRig::mouseEvent (rig.panel, { 150.0f, 340.0f }));
    EXPECT_FALSE (rig.panel.isResetPressed());
    EXPECT_EQ (rig.resets.size(), 2u);
}

TEST (LoudnessPanel, CorrelationWarningStates)
{
    // From the steady state: below 0.1 pulses slowly, below -0.1 goes straight to the fast one.
    const struct
    {
        float correlation;
        int state;
    } sequence[] = {
        { 0.5f, 0 },
        { 0.1f, 0 },
        { 0.05f, 1 },
        { 0.12f, 1 },
        { 0.15f, 0 },
        { -0.2f, 2 },
        { -0.06f, 2 },
        { -0.05f, 1 },
        { -0.11f, 2 },
        { 0.9f, 1 },
        { 0.9f, 0 },
        { -0.1f, 1 },
        { std::numeric_limits<float>::quiet_NaN(), 1 },
    };

    PanelRig rig;
    auto r = stereoReadings();
    // States: 0 steady, 1 slow pulse, 2 fast pulse. 0.1 is not below 0.1, so it stays 0. Once
    // pulsing, 0.12 still holds 1 and 0.15 releases it; −0.06 holds the fast state and −0.05 drops
    // to slow. Recovery goes one state per refresh: 0.9 from 2 gives 1, then 0. −0.1 is not below
    // −0.1, so it reaches only 1, and NaN leaves it at 1.
    for (const auto& step : sequence)
    {
        r.correlation = step.correlation;
        rig.show (r);
        EXPECT_EQ (rig.panel.correlationState, step.state) << step.correlation;
    }

    // Pulsing rows repaint on every tick as time goes on; a steady one does not.
    r.correlation = -0.5f;
    rig.show (r);
    rig.seams.advance (50);
    rig.show (r);
    // In stereo the correlation row is at y 22 and 22 px tall. A fast pulse repaints it after 50
    // ms even though the readings have not changed.
    EXPECT_TRUE (rig.panel.getLastRefreshArea().intersectsRectangle (juce::Rectangle<int> (0, 22, 200, 22)));

    r.correlation = 0.8f;
    rig.show (r);
    // Two refreshes let the state fall from 2 to 1 and then to 0, as in the sequence above. Only
    // then is the row steady, and the tick 50 ms later repaints nothing.
    rig.show (r);
    rig.seams.advance (50);
    rig.show (r);
    EXPECT_TRUE (rig.panel.getLastRefreshArea().isEmpty());
}

TEST (LoudnessPanel, MatchFigureAndTrimButtonWithHysteresis)
{
    PanelRig rig;

    // Input -20 LUFS, output -14: the engine adds 6 LU.
    rig.show (withMatch (stereoReadings(), -20.0f, -14.0f));
    // The figure is input minus output: −20 − (−14) = −6.
    EXPECT_FLOAT_EQ (rig.panel.matchValue, -6.0f);
    EXPECT_EQ (MeterText::matchFigure (rig.panel.matchValue), minus + "6.0");
    EXPECT_FALSE (rig.panel.driftMode);
    EXPECT_TRUE (rig.panel.trimCommitAvailable);
    EXPECT_NEAR (LoudnessPanelRefresh::commitStepDb (-6.0f), -5.79f, 0.01f);

    // m -> whether the button shows, after the previous step.
    const struct
    {
        float m;
        bool shown;
    } steps[] = {
        { -0.05f, true },   // inside the band: keeps its state
        { -0.01f, false },
        { -0.05f, false },
        { -0.11f, true },
        { -0.015f, false },
        { 2.0f, false },
        { -1.0f, true },
    };

    for (const auto& s : steps)
    {
        // Output stays at −20 and input is −20 + m, so the figure is m. The button appears at
        // −0.11 and hides at −0.01 and −0.015, while −0.05 keeps whatever state came before it.
        // 2.0 shows no button and −1.0 shows it again.
        rig.show (withMatch (stereoReadings(), -20.0f + s.m, -20.0f));
        EXPECT_EQ (rig.panel.trimCommitAvailable, s.shown) << s.m;
    }

    // Without gated blocks there is no figure and no button.
    auto r = withMatch (stereoReadings(), -20.0f, -14.0f);
    r.inputGatedBlocks = 0;
    rig.show (r);
    EXPECT_TRUE (std::isnan (rig.panel.matchValue));
    EXPECT_FALSE (rig.panel.trimCommitAvailable);
    // Losing the figure also clears the button state the refresh remembers.
    EXPECT_FALSE (rig.refresh.isTrimButtonRemembered());
}

TEST (LoudnessPanel, TrimButtonCommitsOnlyWhenShownAndHit)
{
    PanelRig rig;
    int commits = 0;
    rig.panel.onCommitTrim = [&]
    { ++commits; };

    // Equal loudness gives a zero figure and no button, so a click where the button would be
    // commits nothing.
    rig.show (withMatch (stereoReadings(), -20.0f, -20.0f));   // no match: no button
    GuiTestRig::click (rig.panel, rig.panel.trimButtonArea().getCentre());
    EXPECT_EQ (commits, 0);

    rig.show (withMatch (stereoReadings(), -20.0f, -14.0f));
    // A click in the match row left of the button must not commit.
    GuiTestRig::click (rig.panel, { 20.0f, (float) rig.y (Panel::matchRow) + 11.0f });   // the row, not the button
    EXPECT_EQ (commits, 0);
    GuiTestRig::click (rig.panel, rig.panel.trimButtonArea().getCentre());
    EXPECT_EQ (commits, 1);

    // Hovering the button tells what it does and hiding it clears the hover.
    juce::String shown;
    rig.panel.onHoverText = [&] (const juce::String& t)
    { shown = t; };
    // Hover text follows the pointer: the button has its own text, and the rest of the match row
    // gives the row help.
    rig.panel.mouseMove (GuiTestRig::mouseEvent (rig.panel, rig.panel.trimButtonArea().getCentre()));
    EXPECT_TRUE (rig.panel.trimButtonHovered);
    EXPECT_EQ (shown, "Commit the current loudness match into TRIM. One press applies once.");
    rig.panel.mouseMove (GuiTestRig::mouseEvent (rig.panel, { 10.0f, (float) rig.y (Panel::matchRow) + 11.0f }));
    EXPECT_TRUE (shown.startsWith ("Input minus output"));

    rig.panel.mouseMove (GuiTestRig::mouseEvent (rig.panel, rig.panel.trimButtonArea().getCentre()));
    // The button was hovered when this refresh hid it, and its hovered flag drops with it.
    rig.show (withMatch (stereoReadings(), -20.0f, -20.0f));
    EXPECT_FALSE (rig.panel.trimButtonHovered);
}

TEST (LoudnessPanel, EngagedMatchShowsDriftAndPulses)
{
    PanelRig rig;
    auto r = withMatch (stereoReadings(), -20.0f, -14.0f);
    r.inputShortTermLufs = -19.0f;
    r.shortTermLufs = -14.0f;
    r.matchDriftReferenceDb = -6.0f;
    r.matchEngaged = true;

    rig.show (r);
    EXPECT_TRUE (rig.panel.driftMode);
    // In drift mode the figure is short-term input minus output, minus the captured reference:
    // (−19 − (−14)) − (−6) = −5 + 6 = 1.
    EXPECT_FLOAT_EQ (rig.panel.matchValue, 1.0f);   // -5 now against -6 at capture
    // The pulse runs for 2000 ms from the refresh that saw the match engaged.
    EXPECT_EQ (rig.panel.matchPulseUntil, Panel::nowMs() + 2000.0);
    EXPECT_TRUE (Panel::helpTextFor (Panel::matchRow, true).startsWith ("How far the held match has drifted"));

    // Only the press starts the pulse; a later refresh leaves it running out.
    const double until = rig.panel.matchPulseUntil;
    rig.seams.advance (500);
    rig.show (r);
    EXPECT_EQ (rig.panel.matchPulseUntil, until);

    // No short-term reading on one side: no drift figure.
    r.shortTermLufs = -140.0f;
    rig.show (r);
    // With −140 on the output side there is no short-term reading, which leaves the drift figure
    // NaN.
    EXPECT_TRUE (std::isnan (rig.panel.matchValue));

    r.matchEngaged = false;
    rig.show (r);
    EXPECT_FALSE (rig.panel.driftMode);
    // Disengaging returns to the integrated figure, −6 as before.
    EXPECT_FLOAT_EQ (rig.panel.matchValue, -6.0f);
}

TEST (LoudnessPanel, RefreshCopiesTheReadingsAndDerivesPlr)
{
    PanelRig rig;
    auto r = stereoReadings();
    r.integratedLufs = -10.0f;
    r.truePeakMaxDb = -1.2f;
    r.sustainedGrDb = 2.5f;
    r.peakGrHeldDb = 4.0f;
    r.grMaxDb = 7.0f;
    r.truePeakOver = true;
    rig.show (r);

    // PLR is true-peak max minus integrated: −1.2 − (−10) = 8.8. Gain-reduction amounts arrive
    // positive and are stored negated, and a true-peak over clears tpSteady.
    EXPECT_FLOAT_EQ (rig.panel.plr, 8.8f);
    EXPECT_FLOAT_EQ (rig.panel.grSlow, -2.5f);
    EXPECT_FLOAT_EQ (rig.panel.grFast, -4.0f);
    EXPECT_FLOAT_EQ (rig.panel.grMax, -7.0f);
    EXPECT_FALSE (rig.panel.tpSteady);

    r.integratedLufs = -140.0f;
    rig.show (r);
    // An integrated reading of −140 gives a PLR of 0 rather than a large figure.
    EXPECT_EQ (rig.panel.plr, 0.0f);

    // The LFE reading is taken only for layouts that have one.
    r.lfePeakDb = -3.0f;
    rig.show (r);
    // In stereo the −3 LFE peak is ignored and the row keeps −140.
    EXPECT_EQ (rig.panel.lfePeak, -140.0f);

    // The fold-down true peak only while the 5.1 reference is in effect.
    auto immersive = immersiveReadings (false);
    immersive.foldDownTruePeakDb = -2.0f;
    rig.show (immersive);
    // With the 5.1 reference off, fold-down is offered but not active, and TP OUT stays at −140.
    EXPECT_TRUE (rig.panel.foldDownAvailable);
    EXPECT_FALSE (rig.panel.foldDownActive);
    EXPECT_EQ (rig.panel.tpOut, -140.0f);
    immersive.meterReference51 = true;
    rig.show (immersive);
    EXPECT_EQ (rig.panel.tpOut, -2.0f);
}

TEST (LoudnessPanel, LayoutNames)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set set;
        int lfe;
        const char* name;
    } cases[] = {
        { Set::mono(), 0, "MONO" },
        { Set::stereo(), 0, "STEREO" },
        { Set::createLCR(), 0, "LCR" },
        { Set::quadraphonic(), 0, "QUAD" },
        { Set::create5point1(), 1, "5.1" },
        { Set::create7point1point4(), 1, "7.1.4" },
        { Set::create9point1point6(), 1, "9.1.6" },
        { Set::create6point0(), 0, "6.0 (6ch)" },
        { Set::disabled(), 0, "-" },
    };

    // The LFE count is passed apart from the set. Known sets get their short names, an unnamed
    // six-channel set gets its count in brackets and a disabled set shows "-".
    for (const auto& c : cases)
        EXPECT_EQ (LoudnessPanelRefresh::layoutNameOf (c.set, c.lfe), c.name);
}

TEST (LoudnessPanel, TrimPeakAboveZeroIsHotWhite)
{
    PanelRig rig;
    // Theme levels: 0.95 for the hot value text and 0.7 for the normal one. Each check counts only
    // the TRIM PEAK value area.
    const auto hot = rig.level (0.95f), normal = rig.level (0.7f);

    auto r = stereoReadings();
    r.trimPeakDb = 0.3f;
    rig.show (r);
    EXPECT_GT (rig.valuePixels (Panel::trimPeakRow, hot), 0);
    // +0.3 dB paints only hot pixels, and −0.3 below only normal ones.
    EXPECT_EQ (rig.valuePixels (Panel::trimPeakRow, normal), 0);

    r.trimPeakDb = -0.3f;
    rig.show (r);
    EXPECT_EQ (rig.valuePixels (Panel::trimPeakRow, hot), 0);
    EXPECT_GT (rig.valuePixels (Panel::trimPeakRow, normal), 0);
}

TEST (LoudnessPanel, TruePeakDotBlinksWhileOverAndStopsOnClick)
{
    PanelRig rig;
    const float labelWidth = JuceCompat::stringWidth (rig.theme.getFont (11.0f), "TP MAX");
    // The dot is 4 × 4 px, 20 px right of the "TP MAX" label text that starts at x 4 and 9 px
    // below the row top. Lit and dim each require all 16 pixels near their level.
    const juce::Rectangle<int> dot (juce::roundToInt (4.0f + labelWidth + 20.0f), rig.y (Panel::tpMaxRow) + 9, 4, 4);
    const auto lit = [&]
    { return GuiTestRig::countPixelsNear (GuiTestRig::paint (rig.panel), dot, rig.level (0.85f), 3) == 16; };
    const auto dim = [&]
    { return GuiTestRig::countPixelsNear (GuiTestRig::paint (rig.panel), dot, rig.level (0.3f), 3) == 16; };

    auto r = stereoReadings();
    r.truePeakOver = true;
    rig.show (r);

    // 1.5 Hz: lit for the first third of a second of each cycle (the clock starts at 1 s).
    rig.seams.milliseconds = 1400;
    // A 1.5 Hz cycle is 666.7 ms. 1400, 1700 and 2100 ms fall 66.7, 366.7 and 100 ms into their
    // cycles, giving lit, dim, lit.
    EXPECT_TRUE (lit());
    rig.seams.milliseconds = 1700;
    EXPECT_TRUE (dim());
    rig.seams.milliseconds = 2100;
    EXPECT_TRUE (lit());

    // Clicking TP MAX both requests its reset and sets tpSteady, which stops the blink with the
    // dot dim.
    rig.clickRow (Panel::tpMaxRow);
    EXPECT_TRUE (rig.panel.tpSteady);
    EXPECT_TRUE (dim());
    EXPECT_EQ (rig.resets, (std::vector<Panel::ResetTarget> { Panel::ResetTarget::tpMax }));
}

TEST (LoudnessPanel, ReferenceSwitchChoosesByHalf)
{
    PanelRig rig;
    std::vector<bool> requests;
    rig.panel.onMeterReferenceChanged = [&] (bool on)
    { requests.push_back (on); };
    rig.show (immersiveReadings (false));

    // The switch row moves down when TP OUT appears above it: find it again after each click.
    const auto box = [&]
    { return rig.panel.referenceSwitchArea(); };
    ASSERT_FALSE (box().isEmpty());
    // Clicking right of the switch centre asks for the 5.1 reference (true), and the panel shows
    // it before any refresh. TP OUT then appears, and the switch row moves below it, with the
    // switch 2 px down inside its row.
    GuiTestRig::click (rig.panel, { box().getCentreX() + 5.0f, box().getCentreY() });
    EXPECT_TRUE (rig.panel.foldDownActive) << "shown at once, before the processor answers";
    EXPECT_GT (rig.y (Panel::referenceRow), rig.y (Panel::tpOutRow));
    EXPECT_EQ (box().getY(), (float) rig.y (Panel::referenceRow) + 2.0f);
    GuiTestRig::click (rig.panel, { box().getCentreX(), box().getCentreY() });   // the middle counts as 5.1
    GuiTestRig::click (rig.panel, { 10.0f, box().getCentreY() });   // the row, not the switch
    GuiTestRig::click (rig.panel, { box().getX() + 3.0f, box().getCentreY() });

    // Only changes are sent. The centre counts as the 5.1 half that is already chosen, and the
    // click on the row outside the switch sends nothing; the left half sends false. So four clicks
    // give two requests.
    EXPECT_EQ (requests, (std::vector<bool> { true, false }));
    EXPECT_FALSE (rig.panel.foldDownActive);
}

TEST (LoudnessPanel, TypedTrimNeverCarriesANonFiniteValue)
{
    PanelRig rig;
    const struct
    {
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        { "-3.5", -3.5, "-3.5" },
        { " +4 dB", 4.0, "4.0" },
        { "-20", -12.0, "-12.0" },
        { "nan", 0.0, "0.0" },
        { "2", 2.0, "2.0" },
        { "inf", 0.0, "0.0" },
        { "1e999", 0.0, "0.0" },
        { "abc", 0.0, "0.0" },
    };

    for (const auto& c : cases)
    {
        // Setting the label text with a synchronous notification runs the commit. −20 clamps to
        // −12, and every non-number, non-finite or overflowing entry sets 0. The label then shows
        // the slider value with one decimal and no plus sign.
        rig.panel.trimLabel.setText (c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (rig.panel.trimSlider.getValue(), c.value) << c.typed;
        EXPECT_EQ (rig.panel.trimLabel.getText(), c.shown) << c.typed;
    }

    // In the other direction, a slider change updates both the shown text and the editing text.
    rig.panel.trimSlider.setValue (-0.7, juce::sendNotificationSync);
    EXPECT_EQ (rig.panel.trimLabel.getText(), "-0.7");
    EXPECT_EQ (rig.panel.trimLabel.getEditText(), "-0.7");
}

TEST (LoudnessPanel, TrimKnobFollowsItsRow)
{
    PanelRig rig;
    const struct
    {
        Readings readings;
        int top;
    } cases[] = {
        { stereoReadings(), 116 },
        { immersiveReadings (true), 116 },
        { []
          { Readings r; r.layoutName = "MONO"; return r; }(),
          94 },
    };

    for (const auto& c : cases)
    {
        rig.show (c.readings);
        // The knob sits 2 px below the TRIM row top at x 4, and the 40 px field ends at the
        // panel's right edge (160 + 40 = 200). Readings named MONO with default flags move the
        // row, knob and field up to 94.
        EXPECT_EQ (rig.panel.trimSlider.getBounds(), juce::Rectangle<int> (4, c.top + 2, 40, 40));
        EXPECT_EQ (rig.panel.trimLabel.getBounds(), juce::Rectangle<int> (160, c.top, 40, 22));
        EXPECT_EQ (rig.y (Panel::trimRow), c.top);
    }
}

TEST (LoudnessPanel, RefreshRepaintsOnlyRowsThatChanged)
{
    PanelRig rig;
    auto r = withMatch (stereoReadings(), -20.0f, -14.0f);
    r.shortTermLufs = -12.0f;
    rig.show (r);
    rig.show (r);
    // The second refresh with identical readings repaints nothing.
    EXPECT_TRUE (rig.panel.getLastRefreshArea().isEmpty());

    // A change below the displayed decimal is no change.
    r.shortTermLufs = -12.01f;
    rig.show (r);
    // −12.01 still shows as −12.0, so nothing repaints.
    EXPECT_TRUE (rig.panel.getLastRefreshArea().isEmpty());

    r.shortTermLufs = -11.5f;
    rig.show (r);
    const auto area = rig.panel.getLastRefreshArea().getBounds();
    EXPECT_LE (area.getY(), rig.y (Panel::lufsSRow));
    EXPECT_GE (area.getBottom(), rig.y (Panel::lufsSRow) + 22);
    // The area must cover the 22 px LUFS-S row while staying under two rows tall.
    EXPECT_LT (area.getHeight(), 2 * 22) << "only the LUFS-S row";

    // A layout change repaints the whole panel.
    rig.show (immersiveReadings (false));
    EXPECT_EQ (rig.panel.getLastRefreshArea().getBounds(), rig.panel.getLocalBounds());
}
