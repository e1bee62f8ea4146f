/*
 * Builds the row of four buttons under the controls: an A/B slot toggle, a copy button whose label
 * shows the copy direction, and MATCH and BYPASS toggles bound to processor parameters. The A/B
 * and copy buttons act on the slot manager and then call updateCopyLabel, which brings both
 * buttons into line with the active slot; paint adds a dot beside the copy button while the slots
 * differ. The row hears its buttons' mouse events to send their help text, and repaints on theme
 * changes.
 */
#include "UtilityRow.h"

namespace
{
const juce::String aToB = juce::String::fromUTF8 ("A\xe2\x86\x92"
                                                  "B");
const juce::String bToA = juce::String::fromUTF8 ("B\xe2\x86\x92"
                                                  "A");
}   // namespace

const juce::String UtilityRow::abHelpText = "Compare two settings without losing either";
const juce::String UtilityRow::matchHelpText =
    "Equal-loudness BYPASS reference. Press during playback to capture the level match and hold it. "
    "DRIFT shows how far the match has moved; re-press to re-capture.";
const juce::String UtilityRow::bypassHelpText = "Toggle plugin processing on/off";

UtilityRow::PhosphorButton::PhosphorButton (const juce::String& label, PhosphorTheme& t) :
    juce::Button (label),
    theme (&t)
{
    setButtonText (label);
}

void UtilityRow::PhosphorButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = juce::Rectangle<int> (1, 1, std::max (getWidth() - 2, 0), std::max (getHeight() - 2, 0));
    g.setFont (theme->getFont (10.0f));

    // Drawn lit, filled with background-coloured text, when the toggle state and the press differ:
    // a pressed off button or a released on button, so pressing previews the state the click will
    // give.
    if (getToggleState() != down)
    {
        g.setColour (theme->getColour (0.85f));
        g.fillRect (r);
        g.drawRect (r, 1);
        g.setColour (theme->getBackground());
    }
    else
    {
        // Hovering raises outline and text to 0.7.
        g.setColour (theme->getColour (highlighted ? 0.7f : 0.18f));
        g.drawRect (r, 1);
        g.setColour (theme->getColour (highlighted ? 0.7f : 0.3f));
    }

    g.drawText (getButtonText(), r, juce::Justification::centred, false);
}

UtilityRow::ABToggleButton::ABToggleButton (PhosphorTheme& t) :
    juce::Button ("AB"),
    theme (&t)
{
}

void UtilityRow::ABToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // With width 60, bw is 58 and m is 30: the A half runs from x 1 for 29 pixels, the B half from
    // x 30 for 29 pixels, and the divider is drawn at x 30.
    const float bw = (float) std::max (getWidth() - 2, 0), bh = (float) std::max (getHeight() - 2, 0);
    const float m = bw / 2.0f + 1.0f;
    const juce::Rectangle<float> aHalf (1.0f, 1.0f, m - 1.0f, bh), bHalf (m, 1.0f, bw + 1.0f - m, bh);
    const auto active = isA ? aHalf : bHalf;
    const auto inactive = isA ? bHalf : aHalf;

    g.setFont (theme->getFont (10.0f));
    g.setColour (theme->getColour (0.85f));
    g.fillRect (active);
    g.setColour (theme->getBackground());
    g.drawText (isA ? "A" : "B", active, juce::Justification::centred, false);
    g.setColour (theme->getColour (highlighted ? 0.7f : 0.3f));
    g.drawText (isA ? "B" : "A", inactive, juce::Justification::centred, false);

    g.setColour (theme->getColour (highlighted ? 0.7f : 0.18f));
    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, bw, bh), 1.0f);
    g.fillRect (juce::Rectangle<float> (m, 1.0f, 1.0f, bh));
}

UtilityRow::UtilityRow (PhosphorTheme& t, juce::AudioProcessorValueTreeState& params, ABSlotManager& s) :
    theme (t),
    parameters (params),
    slots (s),
    abButton (t),
    copyButton (aToB, t),
    matchButton (juce::String::fromUTF8 ("\xe2\x89\x88 MATCH"), t),
    bypassButton ("BYPASS", t)
{
    // Removed again in the destructor.
    theme.addListener (this);

    // Each slot action is followed by updateCopyLabel so the buttons show the new active slot.
    abButton.onClick = [this]
    {
        slots.toggle();
        updateCopyLabel();
    };
    copyButton.onClick = [this]
    {
        slots.copyToOther();
        updateCopyLabel();
    };
    addAndMakeVisible (abButton);
    addAndMakeVisible (copyButton);
    // Brings the buttons into line with the slot state present when the row is built.
    updateCopyLabel();

    // The attachments tie each toggle's state to its parameter in both directions.
    matchButton.setClickingTogglesState (true);
    addAndMakeVisible (matchButton);
    matchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, "vd_t73_match_btn", matchButton);
    bypassButton.setClickingTogglesState (true);
    addAndMakeVisible (bypassButton);
    bypassAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, "vd_t73_bypass_btn", bypassButton);

    // The row listens to its buttons so mouseEnter can tell which one the mouse is over; the
    // destructor removes it before the buttons are destroyed.
    for (auto* b : std::initializer_list<juce::Component*> { &abButton, &copyButton, &matchButton, &bypassButton })
        b->addMouseListener (this, false);
}

UtilityRow::~UtilityRow()
{
    for (auto* b : std::initializer_list<juce::Component*> { &abButton, &copyButton, &matchButton, &bypassButton })
        b->removeMouseListener (this);

    matchAttachment.reset();
    bypassAttachment.reset();
    theme.removeListener (this);
}

void UtilityRow::updateCopyLabel()
{
    const bool a = slots.aActive();
    // Each button is repainted only when its label or half changes.
    if (a != abButton.isA)
    {
        abButton.isA = a;
        abButton.repaint();
    }

    const auto& text = a ? aToB : bToA;
    if (copyButton.getButtonText() != text)
    {
        copyButton.setButtonText (text);
        copyButton.repaint();
    }

    // The row itself always repaints, since its dot depends on whether the slots differ.
    repaint();
}

void UtilityRow::resized()
{
    const int W = getWidth(), H = getHeight();
    auto row = juce::Rectangle<int> (0, 0, W, H);

    // Each take is capped by the width left, so a narrow row yields shorter slots rather than
    // negative ones.
    auto takeLeft = [&row] (int amount)
    { return row.removeFromLeft (std::min (amount, row.getWidth())); };
    auto takeRight = [&row] (int amount)
    { return row.removeFromRight (std::min (amount, row.getWidth())); };
    // Insets a slot by one pixel on each side and spans the row's height minus two, clamped at
    // zero.
    auto inButton = [H] (juce::Rectangle<int> slot)
    {
        return juce::Rectangle<int> (slot.getX() + 1, 1, std::max (slot.getWidth() - 2, 0), std::max (H - 2, 0));
    };

    // With width 300: A/B gets 6 to 64, copy 66 to 116, bypass 220 to 300 and match 124 to 214,
    // each then inset by inButton.
    takeLeft (6);
    abButton.setBounds (inButton (takeLeft (58)));
    takeLeft (2);
    copyButton.setBounds (inButton (takeLeft (50)));
    // The right-hand margin is counted before the right-hand slots but the slots sit flush with
    // the row's end; squeezed, the slots give way from the left.
    takeLeft (6);
    bypassButton.setBounds (inButton (takeRight (80)));
    takeRight (6);
    matchButton.setBounds (inButton (takeRight (90)));
}

void UtilityRow::paint (juce::Graphics& g)
{
    g.fillAll (theme.getBackground());

    if (slots.slotsDiffer())
    {
        const auto c = copyButton.getBounds();
        g.setColour (theme.getColour (0.85f));
        // A 4 by 4 dot two pixels right of the copy button, centred on its height.
        g.fillEllipse ((float) (c.getRight() + 2), (float) (c.getY() + c.getHeight() / 2 - 2), 4.0f, 4.0f);
    }
}

void UtilityRow::sendHoverText (const juce::String& text)
{
    // Without a handler set, hover text is dropped.
    if (onHoverText)
        onHoverText (text);
}

void UtilityRow::mouseEnter (const juce::MouseEvent& e)
{
    // The A/B and copy buttons share one help text.
    if (e.eventComponent == &abButton || e.eventComponent == &copyButton)
        sendHoverText (abHelpText);
    else if (e.eventComponent == &matchButton)
        sendHoverText (matchHelpText);
    else if (e.eventComponent == &bypassButton)
        sendHoverText (bypassHelpText);
}

void UtilityRow::mouseExit (const juce::MouseEvent&)
{
    // Leaving any button clears the help line with an empty text.
    sendHoverText ({});
}
