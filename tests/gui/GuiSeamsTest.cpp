/*
 * Tests the GuiSeams indirection through which the editor raises alerts, menus and dialogs, opens
 * URLs and files, reads the display area and reads the clocks. While a GuiTestRig::FakeSeams
 * lives, GuiSeams::get returns it, and nested fakes hand back to the outer one as they go out of
 * scope. The fake records each request and lets the test close it, choose a menu item, set a
 * result or move time forward. One test runs the real SystemGuiSeams display lookup on whatever
 * display the machine has.
 */
#include "support/GuiTestRig.h"

#include <gtest/gtest.h>

TEST (GuiSeams, TestSeamsStandInForTheSystemOnesWhileInScope)
{
    // With no fake alive, get returns the system implementation.
    auto* system = &GuiSeams::get();
    EXPECT_NE (dynamic_cast<SystemGuiSeams*> (system), nullptr);
    {
        GuiTestRig::FakeSeams fake;
        EXPECT_EQ (&GuiSeams::get(), &fake);
        {
            // Nested fakes act as a stack: the inner one takes over, and its destruction restores
            // the outer one.
            GuiTestRig::FakeSeams inner;
            EXPECT_EQ (&GuiSeams::get(), &inner);
        }
        EXPECT_EQ (&GuiSeams::get(), &fake);
    }
    EXPECT_EQ (&GuiSeams::get(), system);
}

TEST (GuiSeams, FakeSeamsRecordRequestsAndLetTheTestAnswer)
{
    GuiTestRig::FakeSeams fake;
    auto& seams = GuiSeams::get();

    bool closed = false;
    seams.showAlert (juce::MessageBoxIconType::WarningIcon, "Error whilst saving", "Couldn't write the preset file.", "OK",
                     nullptr, [&]
                     { closed = true; });
    ASSERT_EQ (fake.alerts.size(), 1u);
    EXPECT_EQ (fake.alerts[0].buttonText, "OK");
    // Calling the recorded callback plays the part of the user closing the alert.
    fake.alerts[0].onClosed();
    EXPECT_TRUE (closed);

    int chosen = -1;
    juce::PopupMenu menu;
    menu.addItem (7, "Set Default Size");
    seams.showPopupMenu (menu, {}, [&] (int id)
                         { chosen = id; });
    ASSERT_EQ (fake.menus.size(), 1u);
    juce::PopupMenu::MenuItemIterator items (fake.menus[0].menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Set Default Size");
    // chooseMenuItem delivers the id to the callback that was handed to showPopupMenu.
    fake.chooseMenuItem (7);
    EXPECT_EQ (chosen, 7);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "About";
    options.content.setOwned (new juce::Label ({}, "T73 Olvex"));
    seams.launchDialog (options);
    ASSERT_EQ (fake.dialogs.size(), 1u);
    EXPECT_EQ (fake.dialogTitles[0], "About");
    EXPECT_EQ (fake.ownedDialogContents.size(), 1u);   // the fake keeps what the options owned

    // With openSucceeds false, both calls return false, but each request is still recorded.
    fake.openSucceeds = false;
    EXPECT_FALSE (seams.openUrl (juce::URL ("https://verndale.audio")));
    EXPECT_FALSE (seams.openFile (juce::File ("/tmp/EN.pdf")));
    EXPECT_EQ (fake.openedUrls.size(), 1u);
    EXPECT_EQ (fake.openedFiles.size(), 1u);

    // The fake reports a 1920 × 1080 area until its optional is reset, after which it reports no
    // area.
    EXPECT_EQ (seams.displayUserArea ({}), juce::Rectangle<int> (0, 0, 1920, 1080));
    fake.displayArea.reset();
    EXPECT_FALSE (seams.displayUserArea ({}).has_value());

    const auto t0 = seams.millisecondCounter();
    const auto w0 = seams.now();
    // advance moves both the millisecond counter and the wall clock by the same 250 ms.
    fake.advance (250);
    EXPECT_EQ (seams.millisecondCounter() - t0, 250u);
    EXPECT_EQ ((seams.now() - w0).inMilliseconds(), 250);
}

TEST (GuiSeams, SystemDisplayAreaIsEmptyRatherThanACrashWithoutADisplay)
{
    SystemGuiSeams system;
    const auto area = system.displayUserArea ({ 100, 100 });

    // The expectation follows the machine: with no primary display (for example, running headless)
    // the area is empty, otherwise it must be a non-empty rectangle.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        EXPECT_FALSE (area.has_value());
    else
        EXPECT_TRUE (area.has_value() && ! area->isEmpty());
}
