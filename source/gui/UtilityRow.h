#pragma once

#include "PhosphorTheme.h"
#include "engine/ABSlotManager.h"

#include <functional>
#include <memory>

/** The row under the knobs: the A/B comparison on the left (an A|B toggle and a copy button with a
    dot that lights while the two slots differ) and the "≈ MATCH" and "BYPASS" switches, bound to
    their parameters, on the right. */
class UtilityRow : public juce::Component,
                   public PhosphorTheme::Listener
{
public:
    UtilityRow (PhosphorTheme& theme, juce::AudioProcessorValueTreeState& parameters, ABSlotManager& slots);
    ~UtilityRow() override;

    std::function<void (const juce::String&)> onHoverText;

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged() override { repaint(); }
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Shows the active slot on the AB button and the copy button's direction; repaints the dot. */
    void updateCopyLabel();

    /** A button drawn in the phosphor style: lit while its toggle state differs from its pressed
        state, so a switched-on button reads lit and a pressed one flashes. */
    class PhosphorButton : public juce::Button
    {
    public:
        PhosphorButton (const juce::String& label, PhosphorTheme& theme);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        PhosphorTheme* theme;
    };

    /** The two-segment A|B toggle; the active slot's half is filled. */
    class ABToggleButton : public juce::Button
    {
    public:
        explicit ABToggleButton (PhosphorTheme& theme);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        bool isA = true;

    private:
        PhosphorTheme* theme;
    };

    static const juce::String abHelpText, matchHelpText, bypassHelpText;

    // The buttons, for the editor's tests and screenshots.
    ABToggleButton& getABButton() noexcept { return abButton; }
    PhosphorButton& getCopyButton() noexcept { return copyButton; }
    PhosphorButton& getMatchButton() noexcept { return matchButton; }
    PhosphorButton& getBypassButton() noexcept { return bypassButton; }

private:
    void sendHoverText (const juce::String& text);

    PhosphorTheme& theme;
    juce::AudioProcessorValueTreeState& parameters;
    ABSlotManager& slots;
    ABToggleButton abButton;
    PhosphorButton copyButton, matchButton, bypassButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> matchAttachment, bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UtilityRow)
};
