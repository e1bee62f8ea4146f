// The preset browser in a real window (scripts/run-window-tests.sh runs these under a virtual X
// server; without a display they skip): keys delivered by the window travel from the focused
// list or tree to the browser and on to the host, and alert boxes close with the editor.
#include <gtest/gtest.h>

#include "PresetBrowserRig.h"

namespace
{
class RealWindowPresetBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! GuiTestRig::hasWindowDisplay())
            GTEST_SKIP() << "no display: scripts/run-window-tests.sh runs these under Xvfb";

        rig = std::make_unique<PresetBrowserRig>();
        a = rig->writePreset ("A.T73Preset", 1.0f);
        b = rig->writePreset ("B.T73Preset", 2.0f);
        rig->openEditor();

        rig->standIn.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        rig->standIn.setVisible (true);
        rig->standIn.toFront (true);
        GuiTestRig::pumpMessages (300);
    }

    void TearDown() override
    {
        if (rig != nullptr)
        {
            rig->closeEditor();
            rig->standIn.removeFromDesktop();
            rig.reset();
        }
    }

    /** A key as the window delivers it: to the focused component, then up its parents. */
    bool press (const juce::KeyPress& key)
    {
        const bool used = rig->standIn.getPeer()->handleKeyPress (key);
        GuiTestRig::pumpMessages (20);
        return used;
    }

    MPresetManager& browser() { return *rig->manager; }

    std::unique_ptr<PresetBrowserRig> rig;
    juce::File a, b;
};
}   // namespace

TEST_F (RealWindowPresetBrowser, KeysTravelFromTheFocusedListAndTreeToTheBrowserAndTheHost)
{
    browser().getNameButton().triggerClick();
    GuiTestRig::pumpMessages (50);
    ASSERT_TRUE (browser().isBrowserOpen());
    EXPECT_TRUE (browser().getList().hasKeyboardFocus (false));

    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (rig->gain(), 1.0f);

    // Space (the host's play key) is not the list's: it leaves the browser.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    ASSERT_EQ (rig->standIn.keysLetThrough.size(), 1);
    EXPECT_EQ (rig->standIn.keysLetThrough[0], juce::KeyPress (juce::KeyPress::spaceKey));

    // Left to the tree, Right back to the list with the selected row loaded again.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (browser().getTree().hasKeyboardFocus (true));
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (rig->standIn.keysLetThrough.size(), 2);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (browser().getList().hasKeyboardFocus (false));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (rig->gain(), 2.0f);

    // Command-S pressed in the list saves the selected preset at once.
    rig->setGain (-3.0f);
    EXPECT_TRUE (press (juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 's')));
    EXPECT_EQ (rig->gainIn (b), -3.0f);
    EXPECT_EQ (rig->gainIn (a), 1.0f);
}

TEST_F (RealWindowPresetBrowser, AlertBoxesCloseWithTheEditor)
{
    SystemGuiSeams system;
    GuiSeams::ScopedOverride realAlerts (system);
    auto* modal = juce::ModalComponentManager::getInstance();

    browser().getNameButton().triggerClick();
    GuiTestRig::pumpMessages (50);
    rig->clickRow (0, false);
    browser().getRenameButton().triggerClick();
    GuiTestRig::pumpMessages (50);
    ASSERT_TRUE (browser().getRenamePanel().isVisible());
    browser().getRenamePanel().field.setText ("B");
    browser().getRenamePanel().confirmButton.triggerClick();
    GuiTestRig::pumpMessages (100);

    ASSERT_EQ (modal->getNumModalComponents(), 1);
    auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Rename Preset");

    rig->closeEditor();
    GuiTestRig::pumpMessages (100);
    EXPECT_EQ (modal->getNumModalComponents(), 0);
    EXPECT_TRUE (a.existsAsFile() && b.existsAsFile());
}
