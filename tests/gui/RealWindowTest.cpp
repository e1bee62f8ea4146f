// Tests that need a real window on a display: keyboard focus, and the framework code that asks
// whether a point lies inside a component on screen. scripts/run-window-tests.sh runs them under a
// virtual X server with a window manager; without a display they skip.
#include "ThemedRig.h"

#include "engine/ParameterIds.h"
#include "gui/controls/ControlsRow.h"

#include <gtest/gtest.h>

namespace
{
class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! GuiTestRig::hasWindowDisplay())
            GTEST_SKIP() << "no display: scripts/run-window-tests.sh runs these under Xvfb";

        rig = std::make_unique<ThemedRig>();
        rig->content.addAndMakeVisible (row = new ControlsRow (rig->theme, rig->parameters()));
        row->setBounds (10, 429, 760, 84);
        rig->content.addAndMakeVisible (elsewhere);
        elsewhere.setBounds (10, 10, 200, 30);

        rig->window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        rig->window.setVisible (true);
        rig->window.toFront (true);
        GuiTestRig::pumpMessages (300);
    }

    void TearDown() override
    {
        if (rig != nullptr)
        {
            rig->window.removeFromDesktop();
            rig->content.removeAllChildren();
            delete row;
            rig.reset();
        }
    }

    PhosphorKnob& gainKnob() { return *row->getKnobs()[0]; }

    /** A real click on the knob's value field. */
    juce::TextEditor* clickField()
    {
        auto& label = gainKnob().getValueLabel();
        GuiTestRig::click (label, label.getLocalBounds().getCentre().toFloat());
        GuiTestRig::pumpMessages (50);
        return label.getCurrentTextEditor();
    }

    std::unique_ptr<ThemedRig> rig;
    ControlsRow* row = nullptr;
    juce::TextEditor elsewhere;
};
}   // namespace

TEST_F (RealWindow, ClickOpensTheFieldAndReturnEscapeAndFocusLossEndIt)
{
    rig->setParameter (ParameterIds::gain, 1.5f);

    // Typing stays in the focused field; Escape throws it away.
    auto* field = clickField();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (field->hasKeyboardFocus (true));
    EXPECT_EQ (field->getText(), "+1.5");
    GuiTestRig::typeText (*field, "7");
    GuiTestRig::pumpMessages (50);
    EXPECT_FLOAT_EQ (rig->parameter (ParameterIds::gain), 1.5f);
    GuiTestRig::pressKeyAndSettle (*field, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (gainKnob().getValueLabel().getCurrentTextEditor(), nullptr);
    EXPECT_FLOAT_EQ (rig->parameter (ParameterIds::gain), 1.5f);

    // Return commits.
    field = clickField();
    ASSERT_NE (field, nullptr);
    GuiTestRig::typeText (*field, "4");
    GuiTestRig::pressKeyAndSettle (*field, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FLOAT_EQ (rig->parameter (ParameterIds::gain), 4.0f);
    EXPECT_EQ (gainKnob().getValueLabel().getText(), "+4.0 dB");

    // Loss of focus keeps the typed text.
    field = clickField();
    ASSERT_NE (field, nullptr);
    GuiTestRig::typeText (*field, "-6");
    elsewhere.grabKeyboardFocus();
    GuiTestRig::pumpMessages (50);
    EXPECT_FLOAT_EQ (rig->parameter (ParameterIds::gain), -6.0f);
}

TEST_F (RealWindow, KnobPartsHaveAccessibilityHandlers)
{
    for (juce::Component* c : { static_cast<juce::Component*> (&gainKnob().getSlider()),
                                static_cast<juce::Component*> (&gainKnob().getValueLabel()) })
    {
        auto* handler = c->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), "GAIN");
        EXPECT_NE (handler->getValueInterface(), nullptr);
    }
}
