/*
 * Draws the preset browser's toggle buttons and makes each click flash. drawToggleButton paints a
 * one-pixel rounded outline, a fill while the button is lit, and either the button's text or a
 * chevron, using the theme's colours or white on black when there is no theme. The instance
 * listens to the single button it serves through a SafePointer, so a deleted button reads as null;
 * serve moves the listener whenever painting or attachTo meets another button. A click that leaves
 * the toggle on starts the flash timer, and its callback switches the state off again and
 * repaints.
 */
#include "ButtonLAF.h"

#include "gui/JuceCompat.h"
#include "gui/PhosphorTheme.h"

namespace LAFs
{
// Falls back to the plain font both when there is no theme and when the theme has no typeface, so
// callers never check either case.
juce::Font themeFont (const PhosphorTheme* theme, float height)
{
    if (theme != nullptr)
        if (auto typeface = theme->getTypeface())
            return JuceCompat::fontFor (typeface, height);

    return juce::Font (height);
}

juce::Colour themeColour (const PhosphorTheme* theme, float level, juce::Colour withoutTheme)
{
    return theme != nullptr ? theme->getColour (level) : withoutTheme;
}

ButtonLAF::ButtonLAF (int type) :
    iconType (type)
{
}

ButtonLAF::~ButtonLAF()
{
    // Stopped first so that no flash callback can reach an instance being destroyed.
    stopTimer (flashTimerId);

    if (auto* button = served.getComponent())
    {
        button->removeListener (this);

        // The look-and-feel is only reset while the button still uses this one; any other one set
        // since then stays.
        if (&button->getLookAndFeel() == this)
            button->setLookAndFeel (nullptr);
    }
}

void ButtonLAF::attachTo (juce::Button& button)
{
    button.setLookAndFeel (this);
    serve (button);
}

void ButtonLAF::serve (juce::Button& button)
{
    // Every paint calls this, so the repeat case returns at once.
    if (served.getComponent() == &button)
        return;

    if (auto* old = served.getComponent())
        old->removeListener (this);

    button.addListener (this);
    served = &button;
}

void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // Registering while painting means that a button given this look-and-feel by setLookAndFeel
    // alone still gets its click flash.
    serve (button);

    const bool state = useDownState ? button.isDown() : button.getToggleState();
    // The arrows carry no state: they light while pressed.
    const bool lit = useDownState ? state : (state != down);
    const float t = button.isEnabled() ? 1.0f : 0.4f;   // isEnabled() is false when a parent is disabled

    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // Inset by one pixel so the outline stays inside the bounds; jmax keeps a button narrower than
    // 2 pixels from getting a negative size.
    const float wInner = juce::jmax (0.0f, w - 2.0f), hInner = juce::jmax (0.0f, h - 2.0f);
    const juce::Rectangle<float> shape (1.0f, 1.0f, wInner, hInner);
    // Follows the height given to setButtonSize, not the component's own height: the default 90
    // gives a 10.8-pixel corner.
    const float corner = 0.12f * buttonHeight;

    juce::Colour ink, edge, back;

    if (theme != nullptr)
    {
        ink = theme->getColour (0.85f);
        edge = theme->getColour (lit ? 0.85f : (highlighted ? 0.7f : 0.18f));
        back = theme->getBackground();
    }
    else
    {
        ink = edge = juce::Colours::white;
        back = juce::Colours::black;
    }

    if (lit || highlighted)
    {
        // t dims disabled buttons: a lit, disabled fill gets alpha 0.85 * 0.4 = 0.34.
        g.setColour (ink.withAlpha ((lit ? 0.85f : 0.3f) * t));
        g.fillRoundedRectangle (shape, corner);
    }

    g.setColour (edge.withAlpha (t));
    g.drawRoundedRectangle (shape, corner, 1.0f);

    // On the lit fill the content takes the background colour so it stays readable.
    const auto content = (lit ? back : ink).withAlpha (t);
    g.setColour (content);

    if (iconType == chevronLeft || iconType == chevronRight)
    {
        // For a 20 x 20 button, the inner square is 18, so s = 5.4 and the chevron is 5.4 wide and
        // 10.8 tall.
        const float m = juce::jmin (wInner, hInner);
        const float s = 0.3f * m;
        const float cx = 1.0f + 0.5f * wInner, cy = 1.0f + 0.5f * hInner;
        // With dir = 1 both ends sit right of centre and the tip left, so chevronLeft points left.
        const float dir = iconType == chevronLeft ? 1.0f : -1.0f;

        juce::Path chevron;
        chevron.startNewSubPath (cx + dir * 0.5f * s, cy - s);
        chevron.lineTo (cx - dir * 0.5f * s, cy);
        chevron.lineTo (cx + dir * 0.5f * s, cy + s);

        g.strokePath (chevron, juce::PathStrokeType (juce::jmax (1.0f, 0.1f * m), juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
        return;
    }

    // The text height never goes below 10 pixels; buttonHeight 24 gives 13.2.
    g.setFont (themeFont (theme, juce::jmax (10.0f, 0.55f * buttonHeight)));
    g.drawFittedText (button.getButtonText(),
                      juce::Rectangle<int> (3, 3, juce::jmax (0, (int) w - 6), juce::jmax (0, (int) h - 6)),
                      juce::Justification::centred, 1);
}

void ButtonLAF::buttonClicked (juce::Button* button)
{
    // Only a click that leaves the served button on starts a flash.
    if (button == served.getComponent() && button->getToggleState())
    {
        // Restarting measures flashTime from the latest click, so rapid clicks keep the button
        // lit.
        stopTimer (flashTimerId);
        startTimer (flashTimerId, flashTime);
    }
}

void ButtonLAF::timerCallback (int timerID)
{
    if (timerID != flashTimerId)
        return;

    stopTimer (flashTimerId);

    if (auto* button = served.getComponent())
    {
        // Switched off without notification, so the end of a flash is not reported to listeners.
        button->setToggleState (false, juce::dontSendNotification);
        button->repaint();
    }
}
}   // namespace LAFs
