#include "gui/GuiSeams.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX
// A guide or a preset folder is handed to the desktop's opener as one argument: never run, even
// with the executable bit set, and never read by a shell.
TEST (SystemGuiSeams, FilesGoToTheDesktopOpenerAndAreNeverRun)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("olvex-opener", {}, false);
    ASSERT_TRUE (dir.createDirectory());
    const auto ranMarker = dir.getChildFile ("ran");
    const auto openerLog = dir.getChildFile ("opener-args");

    // A stand-in for xdg-open that writes down what it was given.
    const auto bin = dir.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + openerLog.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // A "guide" that is really a program, with a name a shell would expand.
    const auto guide = dir.getChildFile ("T73 Olvex $(touch x) Guide.pdf");
    ASSERT_TRUE (guide.replaceWithText ("#!/bin/sh\ntouch '" + ranMarker.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (guide.setExecutePermission (true));

    const juce::String oldPath = std::getenv ("PATH");
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    SystemGuiSeams seams;
    EXPECT_TRUE (seams.openFile (guide));
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    for (int i = 0; i < 200 && ! openerLog.loadFileAsString().endsWith (".pdf\n"); ++i)
        juce::Thread::sleep (20);

    EXPECT_FALSE (ranMarker.exists());
    EXPECT_EQ (openerLog.loadFileAsString(), "1\n" + guide.getFullPathName() + "\n");
    dir.deleteRecursively();
}
#endif
