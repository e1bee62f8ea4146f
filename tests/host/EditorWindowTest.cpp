// The editor in real windows on an X server (Xvfb with a window manager): opened, resized across
// its limits, closed and opened again while audio plays; its header menu as a real popup; and the
// Standalone application, started as a user would start it.
#include "DemoPlayer.h"
#include "EditorWindowSupport.h"
#include "ScreenGrab.h"
#include "support/GuiTestRig.h"

#include "engine/PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>

#include <iostream>
#include <malloc.h>

using namespace EditorWindowSupport;

TEST (EditorWindow, OpensResizesAndClosesTwentyTimesWhileAudioPlays)
{
    ASSERT_TRUE (hasDisplay()) << "needs an X server (tests/host/with-display.sh)";
    IsolatedHome home;

    auto processor = makeProcessor (juce::AudioChannelSet::stereo());
    DemoPlayer player (*processor);
    player.start();

    const int topLevelsBefore = juce::Desktop::getInstance().getNumComponents();
    size_t heapAfterFirst = 0;

    for (int cycle = 1; cycle <= 20; ++cycle)
    {
        {
            EditorWindow window (*processor);
            pump (cycle == 1 ? 600 : 120);
            auto& editor = window.getEditor();
            ASSERT_TRUE (editor.isShowing()) << cycle;
            if (cycle == 1)
            {
                EXPECT_EQ (editor.getWidth(), 780);
                EXPECT_EQ (editor.getHeight(), 577);
                const auto shot = ScreenGrab::area (ScreenGrab::screenArea (editor));
                ASSERT_FALSE (shot.isNull());
                ScreenGrab::savePng (shot, snapshotsDir().getChildFile ("window-editor-first-open.png"));
                // The editor really drew itself: the screen is not one flat colour.
                EXPECT_GT (distinctColours (shot), 8);
            }

            // The display is 1920 x 1080: limits 624 x 462 to 1728 x 972, at the design's aspect.
            editor.setBoundsConstrained ({ 0, 0, 100, 100 });
            pump (60);
            EXPECT_NEAR (editor.getWidth(), 624, 1) << cycle;
            EXPECT_NEAR (editor.getHeight(), 462, 1) << cycle;

            editor.setBoundsConstrained ({ 0, 0, 4000, 4000 });
            pump (60);
            EXPECT_NEAR (editor.getWidth(), 1314, 1) << cycle;
            EXPECT_EQ (editor.getHeight(), 972) << cycle;

            editor.setBoundsConstrained ({ 0, 0, 1170, 866 });
            pump (60);
        }
        pump (40);
        EXPECT_EQ (processor->getActiveEditor(), nullptr);
        EXPECT_NEAR ((int) processor->getExtraPropertyValue ("EXTRA", "vd_t73_wwidth").getValue(), 1170, 1);

        if (cycle == 1)
            heapAfterFirst = mallinfo2().uordblks;
    }

    // Closing leaves no window behind, and the heap stays where the first opening left it. With
    // the typefaces shared by every opening it grows by about 60 kB over these 19 openings (and
    // by 0.14 MB over 45: olvex_editor_window --heap 45); before, each opening kept about 0.5 MB.
    // A leak of 60 kB per opening fails.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), topLevelsBefore);
    const auto growth = (long long) mallinfo2().uordblks - (long long) heapAfterFirst;
    std::cout << "heap growth over openings 2 to 20: " << growth << " bytes\n";
    EXPECT_LT (growth, 1 << 20) << "heap grew by " << growth << " bytes over 19 openings";
    EXPECT_GT (player.blocksPlayed(), 100);
}

TEST (EditorWindow, TheHeaderMenuGoesWithTheEditor)
{
    ASSERT_TRUE (hasDisplay());
    IsolatedHome home;
    auto processor = makeProcessor (juce::AudioChannelSet::stereo());

    auto window = std::make_unique<EditorWindow> (*processor);

    // A menu hides itself when no window of the process has the keyboard focus, so it is opened
    // once the window manager has mapped the editor's window and given it the focus.
    ASSERT_TRUE (GuiTestRig::pumpMessagesUntil (
        [&]
        {
            auto* peer = window->getPeer();
            return window->isShowing() && peer != nullptr && peer->isFocused();
        },
        10000))
        << "the editor's window has the focus";
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();
    window->getEditor().getHeader().openMenu();

    // The menu's window reaches the screen when the X server and the window manager have had
    // their say, which on a loaded machine can take a good while.
    const auto menuShowing = [&]
    {
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != window.get() && c->isShowing() && c->getPeer() != nullptr)
                return true;
        return false;
    };
    ASSERT_TRUE (GuiTestRig::pumpMessagesUntil (menuShowing, 10000)) << "a real menu window is open";
    ASSERT_GT (desktop.getNumComponents(), windowsBefore);

    window.reset();   // the host closes the editor while its menu is open
    EXPECT_TRUE (GuiTestRig::pumpMessagesUntil ([&]
                                                { return desktop.getNumComponents() <= windowsBefore - 1; },
                                                10000));
    pump (200);   // and nothing comes back
    EXPECT_EQ (desktop.getNumComponents(), windowsBefore - 1) << "the menu went with the editor";
    juce::PopupMenu::dismissAllActiveMenus();
    pump (100);
}

TEST (Standalone, OpensTheFullEditorAndClosesCleanly)
{
    ASSERT_TRUE (hasDisplay());
    const auto app = standaloneApp();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    IsolatedHome home;
    home.writeStandaloneSettings();

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { app.getFullPathName() }, 0));

    juce::Rectangle<int> frame;
    for (int i = 0; i < 200 && frame.isEmpty(); ++i)
    {
        juce::Thread::sleep (50);
        frame = ScreenGrab::findWindowByTitle ("T73 Olvex");
    }
    ASSERT_FALSE (frame.isEmpty()) << "no window titled T73 Olvex";
    juce::Thread::sleep (800);
    frame = ScreenGrab::findWindowByTitle ("T73 Olvex");

    // The window manager gives the app the whole screen; the editor fills what its limits allow.
    EXPECT_GE (frame.getWidth(), 780);
    EXPECT_GE (frame.getHeight(), 577);
    const auto shot = ScreenGrab::area (frame);
    ScreenGrab::savePng (shot, snapshotsDir().getChildFile ("window-standalone.png"));
    EXPECT_GT (distinctColours (shot), 8);
    EXPECT_TRUE (process.isRunning());

    ASSERT_TRUE (ScreenGrab::requestClose ("T73 Olvex"));
    EXPECT_TRUE (process.waitForProcessToFinish (15000)) << "the app did not quit on its close button";
    EXPECT_EQ (process.getExitCode(), 0u);
    if (process.isRunning())
        process.kill();
}
