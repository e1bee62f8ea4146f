/*
 * Tests the knob faces in the controls row: the foresight knob's tempo band, the trim knob's
 * pointer and value arc, two icons, and snapshot sheets of the row. RowRig places a ControlsRow,
 * bound to the rig's parameters, inside the themed content so knobs paint real values. Helpers map
 * a scale position to a pixel on a dial and judge a pixel lit by its red and green distance from
 * the background. Most tests repeat in both themes.
 */
#include "ThemedRig.h"

#include "gui/controls/ControlsRow.h"

#include "engine/ParameterIds.h"
#include "gui/controls/KnobIcons.h"
#include "gui/controls/TrimKnobLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct RowRig : ThemedRig
{
    // The row's bounds within the rig content; knob bounds are relative to the row.
    explicit RowRig (float scale = 1.0f) :
        ThemedRig (scale)
    {
        content.addAndMakeVisible (row);
        row.setBounds (10, 429, 760, 84);
    }

    ControlsRow row { theme, parameters() };
};

/** The pixel at a scale position t (0..100) of a dial, at a radius from its centre. */
juce::Colour pixelOnDial (const juce::Image& image, juce::Rectangle<int> dial, double t, float radius)
{
    // Maps t from 0–100 onto 210°–510°, a 300° sweep measured clockwise from the top. t = 0 lands
    // lower left, t = 50 at the top (360°), and t = 100 lower right (150°).
    const float a = juce::degreesToRadians ((float) (210.0 + t / 100.0 * 300.0));
    const auto c = dial.toFloat().getCentre();
    return image.getPixelAt (juce::roundToInt (c.x + radius * std::sin (a)), juce::roundToInt (c.y - radius * std::cos (a)));
}

bool isLit (juce::Colour c, juce::Colour background)
{
    // Lit means the summed red and green difference from the background exceeds 60; blue is
    // ignored.
    return std::abs ((int) c.getRed() - (int) background.getRed()) + std::abs ((int) c.getGreen() - (int) background.getGreen()) > 60;
}
}   // namespace

TEST (ForesightSuggestion, PositionOnTheScaleFromTheHostTempo)
{
    // Every expectation here fits 5772 / bpm, capped at 100. For example, 5772 / 120 = 48.1 and
    // 5772 / 200 = 28.86, while 57.72 bpm and slower tempos reach the cap.
    EXPECT_NEAR (ForesightKnob::suggestionPosition (120.0), 48.1, 1.0e-9);
    EXPECT_NEAR (ForesightKnob::suggestionPosition (57.72), 100.0, 1.0e-3);
    EXPECT_EQ (ForesightKnob::suggestionPosition (57.0), 100.0);
    EXPECT_EQ (ForesightKnob::suggestionPosition (20.0), 100.0);
    EXPECT_NEAR (ForesightKnob::suggestionPosition (200.0), 28.86, 1.0e-9);
}

TEST (ForesightSuggestion, OnlyAPositiveFiniteTempoShowsABand)
{
    RowRig rig;
    auto& knob = rig.row.getForesightKnob();

    knob.setHostTempo (120.0);
    EXPECT_TRUE (knob.hasTempoSuggestion());
    EXPECT_EQ (knob.getSuggestedTempo(), 120.0);

    // Each bad tempo follows a valid one, so the test proves that the bad value clears the band
    // and sets the tempo back to 0.
    for (double none : { 0.0, -90.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        knob.setHostTempo (120.0);
        knob.setHostTempo (none);
        EXPECT_FALSE (knob.hasTempoSuggestion()) << none;
        EXPECT_EQ (knob.getSuggestedTempo(), 0.0);
    }
}

TEST (ForesightSuggestion, BandAndTickAreDrawnAroundTheSuggestion)
{
    RowRig rig;
    auto& knob = rig.row.getForesightKnob();
    // Foresight at 95 keeps the pointer clear of the band being probed.
    rig.setParameter (ParameterIds::foresight, 95.0f);   // pointer out of the way
    const float scale = 3.0f;
    const auto dial = knob.getDialBounds() * scale;
    // Probes on a ring 10 px inside the dial's edge, with both the radius and the dial scaled by
    // 3.
    const float r = ((float) knob.getDialBounds().getWidth() / 2.0f - 10.0f) * scale;
    const auto bg = rig.theme.getBackground();

    struct Case
    {
        double bpm, low, high;
    };
    // The band spans 10 units either side of the suggestion: 48.1 gives 38.1–58.1. A suggestion at
    // 100 gives 90–100, clipped at the end of the scale.
    for (const auto& c : { Case { 120.0, 38.1, 58.1 }, Case { 57.72, 90.0, 100.0 }, Case { 40.0, 90.0, 100.0 } })
    {
        knob.setHostTempo (c.bpm);
        const auto image = GuiTestRig::paint (knob, scale);

        // Points 1 unit inside each band edge must be lit, and points 4 units outside must not.
        EXPECT_TRUE (isLit (pixelOnDial (image, dial, c.low + 1.0, r), bg)) << c.bpm;
        EXPECT_TRUE (isLit (pixelOnDial (image, dial, c.high - 1.0, r), bg)) << c.bpm;
        EXPECT_FALSE (isLit (pixelOnDial (image, dial, c.low - 4.0, r), bg)) << c.bpm;
        // When the band ends at the scale's end there is nothing beyond it to check.
        if (c.high < 100.0)
        {
            EXPECT_FALSE (isLit (pixelOnDial (image, dial, c.high + 4.0, r), bg)) << c.bpm;
        }

        // The tick reaches 7 px out from the band at the suggestion.
        const double q = ForesightKnob::suggestionPosition (c.bpm);
        // The tick is probed 4 px beyond the band ring, scaled by 3.
        EXPECT_TRUE (isLit (pixelOnDial (image, dial, q, r + 4.0f * scale), bg)) << c.bpm;
    }

    knob.setHostTempo (0.0);
    const auto none = GuiTestRig::paint (knob, scale);
    // With tempo 0, where the 120 bpm band sat stays dark.
    EXPECT_FALSE (isLit (pixelOnDial (none, dial, 48.1, r), bg));
}

TEST (TrimFace, PointerAnglesOverTheAsymmetricRange)
{
    struct Case
    {
        double value;
        float degrees;
    };
    // Each side of zero maps separately, with 0 dB at the top. Below zero it is 11.25° per dB (−12
    // → −135°), and above it 22.5° per dB (6 → 135°).
    for (const auto& c : { Case { -12.0, -135.0f }, Case { -6.0, -67.5f }, Case { 0.0, 0.0f }, Case { 3.0, 67.5f }, Case { 6.0, 135.0f } })
        EXPECT_NEAR (juce::radiansToDegrees (TrimKnobLookAndFeel::pointerAngle (c.value, -12.0, 6.0)), c.degrees, 1.0e-4f) << c.value;
}

TEST (TrimFace, FacesAtTheEndsAndAtZero)
{
    ThemedRig rig;
    TrimKnobLookAndFeel trimLook (rig.theme);

    std::vector<juce::Image> faces;
    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        rig.setTheme (type, 0.0f);
        for (double db : { -12.0, 0.0, 6.0 })
        {
            juce::Slider trim (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            trim.setLookAndFeel (&trimLook);
            trim.setRange (-12.0, 6.0, 0.1);
            trim.setValue (db);
            trim.setSize (56, 56);

            const float scale = 3.0f;
            auto image = GuiTestRig::paint (trim, scale);
            trim.setLookAndFeel (nullptr);

            // The pointer's far end lies at -135, 0 or +135 degrees on the inner ring.
            const float a = TrimKnobLookAndFeel::pointerAngle (db, -12.0, 6.0);
            // The pointer tip lies 15 px from the centre (28.7, 28.7) of the 56 px knob, scaled by
            // 3. At 0 dB it falls at (28.7, 13.7) × 3. d is the expected pointer colour for each
            // theme.
            const auto tip = juce::Point<float> (28.7f + 15.0f * std::sin (a), 28.7f - 15.0f * std::cos (a)) * scale;
            const auto d = juce::Colour (type == PhosphorThemeType::P1Green ? 0xFFA8F0A8u : 0xFFFFD181u);
            EXPECT_GT (GuiTestRig::countPixelsNear (image, juce::Rectangle<int> (5, 5).withCentre (tip.toInt()), d, 30), 3) << db;

            // The value arc lies on radius 21.25 between 0 and the pointer: none at 0 dB.
            const auto onArc = [&] (float degrees)
            {
                const float r = juce::degreesToRadians (degrees);
                const auto p = juce::Point<float> (28.35f + 21.25f * std::sin (r), 28.35f - 21.25f * std::cos (r)) * scale;
                // A 3 × 3 box with tolerance 60 counts as on the arc if any pixel matches.
                return GuiTestRig::countPixelsNear (image, juce::Rectangle<int> (3, 3).withCentre (p.toInt()), d, 60) > 0;
            };
            // A probe at −60° is lit only for negative values, and one at +60° only for positive
            // ones.
            EXPECT_EQ (onArc (-60.0f), db < 0.0) << db;
            EXPECT_EQ (onArc (60.0f), db > 0.0) << db;

            faces.push_back (image);
        }
    }

    GuiTestRig::saveSnapshot (GuiTestRig::sideBySide (faces, juce::Colour (0xFF0A0500)), "trim-face-amber-and-green-at-minus12-0-plus6");
}

TEST (KnobIconsTest, IconsFillTheirAreaInTheThemeColours)
{
    ThemedRig rig;
    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        rig.setTheme (type, 0.0f);
        const bool green = type == PhosphorThemeType::P1Green;

        juce::Image image (juce::Image::ARGB, 32, 22, true);
        {
            juce::Graphics g (image);
            // Drawn into a cleared 32 × 22 image, so an alpha of 0 marks uncovered pixels and 255
            // marks solid fill.
            KnobIcons::drawComposureIcon (g, { 0.0f, 0.0f, 32.0f, 22.0f }, rig.theme);
        }
        // The valley: solid at the top edge, open below the shoulders' sides, filled down to 10 in the middle.
        EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (green ? 0xFF2A9A2Au : 0xFFA87618u));
        EXPECT_EQ (image.getPixelAt (16, 18).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (1, 12).getAlpha(), 0);

        image.clear (image.getBounds());
        {
            juce::Graphics g (image);
            KnobIcons::drawGripIcon (g, { 0.0f, 0.0f, 32.0f, 22.0f }, rig.theme);
        }
        EXPECT_EQ (image.getPixelAt (5, 14), juce::Colour (green ? 0xFF8FE08Fu : 0xFFEFC88Du));   // bar 1 down to 8 units
        EXPECT_EQ (image.getPixelAt (5, 17).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (15, 19).getAlpha(), 255);   // bar 2 down to 10 units
        EXPECT_EQ (image.getPixelAt (25, 13).getAlpha(), 0);   // bar 3 stops at 6 units
        EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 0);
    }
}

TEST (KnobRowSnapshots, BothThemesAtThreeBrightnessesAndTwoScales)
{
    RowRig rig;
    // Mid-range values put every knob's pointer and value somewhere other than an end.
    rig.setParameter (ParameterIds::gain, 1.5f);
    rig.setParameter (ParameterIds::composure, 37.6f);
    rig.setParameter (ParameterIds::grip, 70.0f);
    rig.setParameter (ParameterIds::energy, 25.0f);
    rig.setParameter (ParameterIds::foresight, 60.0f);
    rig.setParameter (ParameterIds::ceiling, -1.0f);
    rig.row.getForesightKnob().setHostTempo (120.0);

    for (float scale : { 1.0f, 1.5f })
    {
        for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
        {
            std::vector<juce::Image> rows;
            for (float offset : { -1.0f, 0.0f, 1.0f })
            {
                // Uses three values of setTheme's second argument, −1, 0 and 1, one per stacked
                // row.
                rig.setTheme (type, offset);
                auto image = GuiTestRig::paint (rig.row, scale);

                // Something drawn in every knob: dial, caption and value.
                for (auto* knob : rig.row.getKnobs())
                    EXPECT_GT (GuiTestRig::countPixelsDifferentFrom (image, knob->getBounds() * scale, rig.theme.getBackground(), 10), 200);

                rows.push_back (image);
            }

            const juce::String name = juce::String ("knob-row-") + (type == PhosphorThemeType::P3Amber ? "amber" : "green") + "-offsets-minus1-0-plus1-" + (scale == 1.0f ? "1x" : "1.5x");
            // Saves one stacked sheet per theme and scale, four files in all.
            GuiTestRig::saveSnapshot (GuiTestRig::stacked (rows, juce::Colours::black), name);
        }
    }
}
