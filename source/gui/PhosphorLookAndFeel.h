#pragma once

#include "PhosphorTheme.h"

/** The editor's look-and-feel: theme colours in the framework's colour table, the theme typeface
    for every text the framework draws, and linear and rotary sliders in the phosphor style. It does
    not listen to the theme: the editor calls applyTheme after each change. */
class PhosphorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PhosphorLookAndFeel (PhosphorTheme& theme);

    /** Copies the current theme colours into the colour table and makes the current typeface the
        default sans-serif typeface. */
    void applyTheme();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // JUCE 7 hands a plain juce::Font (h) the global default look-and-feel's typeface, not this
    // one's, so every font the framework asks for is the theme's at the requested height.
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

private:
    /** The theme's typeface at a given pixel height, keeping the style of the requested font. */
    juce::Font themeFontWithHeight (float height) const;

    PhosphorTheme* theme;
};
