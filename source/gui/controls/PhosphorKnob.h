#pragma once

#include "EditableValueLabel.h"
#include "FineTuneSlider.h"
#include "gui/PhosphorTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** One of the main controls: a rotary slider attached to its parameter, a spaced caption with an
    optional icon, and a value field that shows the value and takes a typed one. */
class PhosphorKnob : public juce::Component,
                     public PhosphorTheme::Listener
{
public:
    using IconDrawer = std::function<void (juce::Graphics&, juce::Rectangle<float>, PhosphorTheme&)>;

    PhosphorKnob (PhosphorTheme& theme, juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                  const juce::String& title, const juce::String& units, const juce::String& helpText,
                  IconDrawer drawIcon = {});
    ~PhosphorKnob() override;

    /** Receives the help text on mouse enter and an empty text on mouse exit. */
    std::function<void (const juce::String&)> onHoverText;

    /** The value text: "+1.5 dB", "0.0 dB", "-3.0 dB" with units " dB", else a whole number. */
    juce::String formatValue() const;
    juce::String formatValue (double value) const;

    /** Theme level of the value text. */
    virtual float valueTextLevel() const { return 0.7f; }

    FineTuneSlider& getSlider() noexcept { return slider; }
    EditableValueLabel& getValueLabel() noexcept { return valueLabel; }
    const juce::String& getTitleText() const noexcept { return title; }
    const juce::String& getHelpTextOfKnob() const noexcept { return helpText; }

    /** Where the dial sits inside the knob. */
    juce::Rectangle<int> getDialBounds() const { return slider.getBounds(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The editor's design width: the value field is sized from it, in the same design units the
        knob is drawn in, whatever scale the editor window has. */
    static constexpr int designWidth = 780;

    /** Width of a title drawn with 2 px between characters, each measured alone. */
    static float spacedWidth (const juce::Font& font, const juce::String& text);
    /** Draws a title spaced that way, centred in the area, each character centred in its box. */
    static void drawSpacedTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

protected:
    /** Re-applies the text colour from valueTextLevel. */
    void applyValueTextColour();

    PhosphorTheme& theme;
    FineTuneSlider slider;
    EditableValueLabel valueLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String title, units, helpText;
    IconDrawer drawIcon;

private:
    void applyLabelColours();
    void commitTypedText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhosphorKnob)
};

/** GAIN: its value text burns hot white while the engine's grip stage is active. */
class GainKnob : public PhosphorKnob
{
public:
    using PhosphorKnob::PhosphorKnob;

    float valueTextLevel() const override { return highlighted ? PhosphorTheme::hotWhiteLevel : 0.7f; }

    /** Called on each loudness-panel refresh with the processor's grip-activity flag. */
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }

private:
    bool highlighted = false;
};

/** FORESIGHT: shows on its dial a suggested setting derived from the host tempo. */
class ForesightKnob : public PhosphorKnob
{
public:
    using PhosphorKnob::PhosphorKnob;

    /** Called on each loudness-panel refresh with the host tempo in BPM (0 when none). */
    void setHostTempo (double bpm);

    bool hasTempoSuggestion() const noexcept { return hasSuggestion; }
    double getSuggestedTempo() const noexcept { return suggestion; }

    /** Position of the suggestion on the 0..100 scale for a tempo. */
    static double suggestionPosition (double bpm) noexcept;

    void paint (juce::Graphics&) override;

private:
    double suggestion = 0.0;
    bool hasSuggestion = false;
};
