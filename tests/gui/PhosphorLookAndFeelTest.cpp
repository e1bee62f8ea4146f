/*
 * Tests the look-and-feel that paints with the phosphor theme, set up by ThemedRig. The rig
 * supplies a look-and-feel, its theme, and setTheme (type, offset) to change both. The tests check
 * that the framework colour ids take theme levels, that framework fonts use the theme typeface,
 * that vertical sliders look just like LookAndFeel_V4's, and that horizontal sliders fill outward
 * from their centre.
 */
#include "ThemedRig.h"

#include <gtest/gtest.h>

namespace
{
// Paints a slider ranged -1 to 1 with no text box, so the whole image is the track and thumb; the
// look-and-feel is detached before the slider is destroyed.
juce::Image paintSlider (juce::LookAndFeel& lookAndFeel, juce::Slider::SliderStyle style, int w, int h, double value)
{
    juce::Slider slider (style, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (-1.0, 1.0);
    slider.setValue (value);
    slider.setSize (w, h);
    auto image = GuiTestRig::paint (slider);
    slider.setLookAndFeel (nullptr);
    return image;
}
}   // namespace

TEST (PhosphorLookAndFeel, ApplyThemeFillsTheColourTableAndTheDefaultTypeface)
{
    ThemedRig rig;
    auto& laf = rig.lookAndFeel;

    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        // Each expected colour is read from the theme as it is now, so the table holds at an
        // offset of -0.5 too.
        rig.setTheme (type, -0.5f);
        const auto& t = rig.theme;

        const std::pair<int, juce::Colour> expected[] = {
            { juce::ResizableWindow::backgroundColourId, t.getBackground() },
            { juce::DocumentWindow::textColourId, t.getColour (0.7f) },
            { juce::Label::textColourId, t.getColour (0.7f) },
            { juce::Label::backgroundColourId, juce::Colours::transparentBlack },
            { juce::TextButton::buttonColourId, t.getBackground() },
            { juce::TextButton::textColourOffId, t.getColour (0.7f) },
            { juce::TextButton::textColourOnId, t.getColour (0.85f) },
            { juce::Slider::textBoxTextColourId, t.getColour (0.7f) },
            { juce::Slider::textBoxBackgroundColourId, t.getBackground() },
            { juce::Slider::textBoxOutlineColourId, t.getColour (0.3f) },
        };

        for (const auto& [id, colour] : expected)
            EXPECT_EQ (laf.findColour (id).getARGB(), colour.getARGB()) << std::hex << id;

        // A plain 14-point font resolves to the theme's typeface.
        EXPECT_EQ (laf.getTypefaceForFont (juce::Font (14.0f)), t.getTypeface());
    }
}

TEST (PhosphorLookAndFeel, EveryFrameworkFontIsTheThemeFont)
{
    ThemedRig rig;
    juce::TextButton small ("A"), tall ("B");
    small.setSize (40, 10);
    tall.setSize (40, 90);

    // Button fonts ignore the button's height.
    EXPECT_EQ (rig.lookAndFeel.getTextButtonFont (small, 10), rig.theme.getFont (12.0f));
    EXPECT_EQ (rig.lookAndFeel.getTextButtonFont (tall, 90), rig.theme.getFont (12.0f));

    // A label with a plain font keeps its height of 17 but gets the theme typeface; a label
    // already using a theme font gets that exact font back.
    juce::Label plain;
    plain.setFont (juce::Font (17.0f));
    const auto labelFont = rig.lookAndFeel.getLabelFont (plain);
    EXPECT_EQ (labelFont.getTypefacePtr(), rig.theme.getTypeface());
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 17.0f);

    juce::Label themed;
    themed.setFont (rig.theme.getFont (20.0f));
    EXPECT_EQ (rig.lookAndFeel.getLabelFont (themed), rig.theme.getFont (20.0f));

    // Popup menu and alert window fonts also use the theme typeface.
    for (const auto& font : { rig.lookAndFeel.getPopupMenuFont(), rig.lookAndFeel.getAlertWindowFont(),
                              rig.lookAndFeel.getAlertWindowMessageFont(), rig.lookAndFeel.getAlertWindowTitleFont() })
        EXPECT_EQ (font.getTypefacePtr(), rig.theme.getTypeface());
}

TEST (PhosphorLookAndFeel, VerticalLinearSliderIsTheFrameworkDefault)
{
    ThemedRig rig;
    // A plain LookAndFeel_V4 paints the reference; both sliders are painted at 0.3 and compared
    // pixel by pixel over the full 24×120 area, in both themes.
    juce::LookAndFeel_V4 plain;
    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        rig.setTheme (type, 0.0f);
        const auto ours = paintSlider (rig.lookAndFeel, juce::Slider::LinearVertical, 24, 120, 0.3);
        const auto framework = paintSlider (plain, juce::Slider::LinearVertical, 24, 120, 0.3);

        int differing = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 24; ++x)
                differing += ours.getPixelAt (x, y) != framework.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0);
    }
}

TEST (PhosphorLookAndFeel, HorizontalSliderFillGrowsFromTheCentre)
{
    ThemedRig rig;
    // The fill is checked on rows cy − 2 to cy + 2, that is rows 6 to 10 of 16.
    const int w = 200, h = 16, cy = h / 2;
    const auto bg = juce::Colours::transparentBlack;

    // Positive values fill right of the centre, negative ones left of it; the track stays dim.
    const auto positive = paintSlider (rig.lookAndFeel, juce::Slider::LinearHorizontal, w, h, 0.5);
    const auto negative = paintSlider (rig.lookAndFeel, juce::Slider::LinearHorizontal, w, h, -0.5);

    // The slider painted at 0 is the reference, so isFill finds only what the value adds. A value
    // of 0.5 puts the thumb at 3/4 of 200, about x = 150, so x = 130 lies inside the positive fill
    // and x = 70 inside the negative one.
    const auto centred = paintSlider (rig.lookAndFeel, juce::Slider::LinearHorizontal, w, h, 0.0);
    const auto isFill = [&] (const juce::Image& im, int x)
    {
        for (int y = cy - 2; y <= cy + 2; ++y)
            if (im.getPixelAt (x, y) != centred.getPixelAt (x, y))
                return true;
        return false;
    };

    EXPECT_TRUE (isFill (positive, 130));
    EXPECT_FALSE (isFill (positive, 70));
    EXPECT_TRUE (isFill (negative, 70));
    EXPECT_FALSE (isFill (negative, 130));

    // The thumb: a full-height hairline at the value, brightest colour.
    const int thumbX = juce::roundToInt (positive.getWidth() * 0.75);
    // Within 12 pixels either side of x = 150, on rows 1 to 4, more than three pixels stand out
    // from transparent by more than the tolerance of 8; x from 20 to 59, far from the thumb, has
    // none.
    EXPECT_GT (GuiTestRig::countPixelsDifferentFrom (positive, { thumbX - 12, 1, 24, 4 }, bg, 8), 3);
    EXPECT_EQ (GuiTestRig::countPixelsDifferentFrom (positive, { 20, 1, 40, 4 }, bg, 8), 0);

    // The positive and negative images are saved stacked on the theme background for inspection.
    GuiTestRig::saveSnapshot (GuiTestRig::stacked ({ positive, negative }, rig.theme.getBackground()), "linear-slider-amber");
}
