#pragma once

#include "PhosphorKnob.h"

#include <array>

/** The six main knobs side by side: GAIN, COMPOSURE, GRIP, ENERGY, FORESIGHT, CEILING. */
class ControlsRow : public juce::Component,
                    public PhosphorTheme::Listener
{
public:
    ControlsRow (PhosphorTheme& theme, juce::AudioProcessorValueTreeState& parameters);
    ~ControlsRow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged() override;

    GainKnob& getGainKnob() noexcept { return gain; }
    ForesightKnob& getForesightKnob() noexcept { return foresight; }
    /** The six knobs, left to right. */
    const std::array<PhosphorKnob*, 6>& getKnobs() const noexcept { return knobs; }

private:
    PhosphorTheme& theme;
    GainKnob gain;
    PhosphorKnob composure, grip, energy;
    ForesightKnob foresight;
    PhosphorKnob ceiling;
    std::array<PhosphorKnob*, 6> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsRow)
};
