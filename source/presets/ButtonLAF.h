#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PhosphorTheme;

/** Look-and-feels shared by the preset browser's controls. */
namespace LAFs
{
/** The theme's typeface at an exact pixel height (the plain default font when there is no theme).
    The theme's typeface draws the symbols its own font lacks (stars, arrows, ticks) from its
    fallback face. */
juce::Font themeFont (const PhosphorTheme* theme, float height);

/** Colour at a level, or the given colour when there is no theme. */
juce::Colour themeColour (const PhosphorTheme* theme, float level, juce::Colour withoutTheme);

/** The look of one toggle button of the preset browser: an outlined rounded box that fills
    while the button is lit, with a text or a chevron inside. One instance serves exactly one
    button. Since every button of the browser toggles its state when clicked, the look-and-feel
    switches the state off again shortly after each click, so the button flashes. */
class ButtonLAF : public juce::LookAndFeel_V4,
                  private juce::MultiTimer,
                  private juce::Button::Listener
{
public:
    enum IconType
    {
        text = 33,
        chevronLeft = 21,
        chevronRight = 22
    };

    explicit ButtonLAF (int iconType = text);
    ~ButtonLAF() override;

    /** Lit while a mouse button is held on the button instead of by its toggle state (the
        previous and next arrows, which have no state of their own). */
    void setUseDownState (bool shouldUseDownState) noexcept { useDownState = shouldUseDownState; }
    void setTheme (const PhosphorTheme* newTheme) noexcept { theme = newTheme; }
    /** The button's size as last laid out; the corner and text sizes follow the height. */
    void setButtonSize (float width, float height) noexcept
    {
        buttonWidth = width;
        buttonHeight = height;
    }
    void setFlashTime (int milliseconds) noexcept { flashTime = milliseconds; }

    /** Starts serving a button: becomes its look-and-feel and listens to its clicks. */
    void attachTo (juce::Button& button);

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    static constexpr int flashTimerId = 3;

private:
    void serve (juce::Button& button);
    void timerCallback (int timerID) override;
    void buttonClicked (juce::Button*) override;

    int iconType;
    bool useDownState = false;
    const PhosphorTheme* theme = nullptr;
    juce::Component::SafePointer<juce::Button> served;
    float buttonWidth = 90.0f, buttonHeight = 90.0f;
    int flashTime = 100;

    JUCE_DECLARE_NON_COPYABLE (ButtonLAF)
};
}   // namespace LAFs
