/*
 * Tests the about window and the user-guide lookup. The first two tests drive VersionWindowGui
 * alone: they check how it pulls a year out of a date string, the lines of its info text, and how
 * a mouse press closes it. The third goes through the EditorTest fixture, whose fake folders and
 * seams record opened files and dialogs instead of touching the system. It then checks which guide
 * file each menu choice reaches, and what the not-found dialog shows.
 */
#include "EditorTestFixture.h"

#include "gui/UserGuides.h"
#include "gui/VersionWindowGui.h"

TEST (VersionWindowGui, YearAndSystemText)
{
    // A full build-date string and a bare year both give the year, and an empty string gives an
    // empty result.
    EXPECT_EQ (VersionWindowGui::yearOf ("Jul 10 2026"), "2026");
    EXPECT_EQ (VersionWindowGui::yearOf ("2026"), "2026");
    EXPECT_EQ (VersionWindowGui::yearOf (""), "");

    auto processor = ProcessorHarness::make();
    // The wrapper name set here is the one the Linux branch below expects at the start of the
    // fifth info line.
    processor->wrapperTypeName = "VST3";
    VersionWindowGui about;
    about.setProcessor (processor.get());

    const auto lines = juce::StringArray::fromLines (about.infoText());
    EXPECT_EQ (lines[0], "T73 Olvex v1.1.1");
    EXPECT_TRUE (lines[2].startsWith ("Build date: "));
#if JUCE_LINUX
    EXPECT_TRUE (lines[4].startsWith ("VST3 plug-in for Linux ")) << lines[4];
    EXPECT_FALSE (about.infoText().contains ("Mac"));
#endif
}

TEST (VersionWindowGui, AClickOutsideTheLinkClosesIt)
{
    GuiTestRig::FakeSeams seams;
    PhosphorTheme theme;
    theme.loadEmbeddedTypefaces();
    VersionWindowGui about;
    about.setTheme (&theme);
    about.setSize (546, 284);
    // The link row sits near the bottom at this size, so the first press at (270, 265) falls
    // inside it and the press at (100, 100) falls outside.
    EXPECT_EQ (about.link.getBounds(), juce::Rectangle<int> (28, 261, 491, 17));

    // Setting showing to 1 first lets the test see the outside press reset it to 0 as well as hide
    // the window.
    about.showing = 1;
    about.setVisible (true);
    about.mouseDown (GuiTestRig::mouseEvent (about, { 270.0f, 265.0f }));   // on the link
    EXPECT_TRUE (about.isVisible());
    about.mouseDown (GuiTestRig::mouseEvent (about, { 100.0f, 100.0f }));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (about.showing, 0);
}

TEST_F (EditorTest, WithOnlyTheEnglishPrintGuideEnPrintOpensAndEverythingElseShowsWhereTheyBelong)
{
    // Installed system-wide (the second folder); the user's own folder stays empty.
    const auto systemFolder = home.getChildFile ("system/Verndale/T73 Olvex/User Guides");
    ASSERT_TRUE (systemFolder.createDirectory());
    ASSERT_TRUE (systemFolder.getChildFile ("T73 Olvex User Guide-EN.pdf").replaceWithText ("%PDF-1.4"));

    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);
    const auto userFolder = home.getChildFile ("data/Verndale/T73 Olvex/User Guides");
    EXPECT_EQ (editor->getUserGuides().userFolder(), userFolder);

    // Only the English print guide exists, and only in the system folder, so this choice opens
    // that file and raises no dialog.
    editor->openManual (HeaderBar::guideEnPrintItem);
    ASSERT_EQ (seams.openedFiles.size(), 1u);
    EXPECT_EQ (seams.openedFiles[0], systemFolder.getChildFile ("T73 Olvex User Guide-EN.pdf"));
    EXPECT_TRUE (seams.dialogs.empty());

    // Seven more choices follow and none opens a file, but only five dialogs appear, so not every
    // id leads to a guide lookup.
    for (int id : { 8, 10, 11, 12, 13 })
        editor->openManual (id);
    editor->openManual (3);
    editor->openManual (14);
    EXPECT_EQ (seams.openedFiles.size(), 1u);
    ASSERT_EQ (seams.dialogs.size(), 5u);
    EXPECT_EQ (seams.dialogTitles[0], juce::String::fromUTF8 ("T73 Olvex \xe2\x80\x94 User Guide"));

    auto* label = dynamic_cast<juce::Label*> (seams.dialogs[0]);
    ASSERT_NE (label, nullptr);
    // The message points at the user folder, with a trailing slash, even though the guide that was
    // found lives in the system folder.
    EXPECT_EQ (label->getText(), "User Guide PDF not found on this machine.\n\nRun the installer to stage the PDFs, "
                                 "or place the files at:\n"
                                     + userFolder.getFullPathName() + "/");
    EXPECT_EQ (label->getWidth(), 380);
    EXPECT_EQ (label->getHeight(), 180);

    // A guide a user puts in place while the editor is open is found at the next choice.
    ASSERT_TRUE (userFolder.createDirectory());
    ASSERT_TRUE (userFolder.getChildFile ("T73 Olvex User Guide-EN_D.pdf").replaceWithText ("%PDF-1.4"));
    editor->openManual (HeaderBar::guideEnDarkItem);
    ASSERT_EQ (seams.openedFiles.size(), 2u);
    EXPECT_EQ (seams.openedFiles[1].getFileName(), "T73 Olvex User Guide-EN_D.pdf");
}
