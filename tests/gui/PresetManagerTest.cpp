// The preset browser panel driven as a user drives it: clicks on rows and stars, the six buttons,
// the inline panels, keys, and the modified dot, on a temporary library.
#include <gtest/gtest.h>

#include "PresetBrowserRig.h"
#include "engine/ParameterIds.h"

namespace
{
using Rig = PresetBrowserRig;

// Button::triggerClick delivers the click through the message loop, so a 1 ms pump lets the click
// handler run before the next check.
void clickButton (juce::Button& b)
{
    b.triggerClick();
    GuiTestRig::pumpMessages (1);
}
}   // namespace

TEST (PresetManager, LaysOutOnItsGridAndLetsTheEditorThroughWhenClosed)
{
    Rig rig;
    auto& m = rig.openEditor();

    // 468 x 323 is its size in a 780 x 577 editor; b = 26.
    EXPECT_EQ (m.getPreviousButton().getBounds(), juce::Rectangle<int> (102, 0, 18, 26));
    // The bar runs from 102 to 300: previous 18 wide, name 162, next 18, all b = 26 high.
    EXPECT_EQ (m.getNameButton().getBounds(), juce::Rectangle<int> (120, 0, 162, 26));
    EXPECT_EQ (m.getNextButton().getBounds(), juce::Rectangle<int> (282, 0, 18, 26));
    // Below the 26-pixel bar and a 5-pixel gap, the tree takes 187 and the list 280 of the width,
    // both 258 high down to 289; the close button sits on the bottom edge, 297 + 26 = 323.
    EXPECT_EQ (m.getTree().getBounds(), juce::Rectangle<int> (0, 31, 187, 258));
    EXPECT_EQ (m.getList().getBounds(), juce::Rectangle<int> (187, 31, 280, 258));
    EXPECT_EQ (m.getCloseButton().getBounds(), juce::Rectangle<int> (390, 297, 78, 26));
    EXPECT_EQ (m.getSaveAsPanel().getBounds(), juce::Rectangle<int> (46, 96, 374, 129));

    // Closed, only the bar takes the mouse: the knobs beneath the empty area stay usable.
    EXPECT_FALSE (m.isBrowserOpen());
    EXPECT_FALSE (m.getTree().isVisible());
    // A point inside the closed browser's area falls through to the rig's standIn, so the editor's
    // controls under it still take the mouse, while the bar at 130, 10 still hits the name button.
    EXPECT_EQ (rig.standIn.getComponentAt (Rig::margin + 200, Rig::margin + 150), &rig.standIn);
    EXPECT_EQ (rig.standIn.getComponentAt (Rig::margin + 130, Rig::margin + 10), &m.getNameButton());

    clickButton (m.getNameButton());
    EXPECT_TRUE (m.isBrowserOpen());
    EXPECT_TRUE (m.getTree().isVisible() && m.getList().isVisible() && m.getDeleteButton().isVisible());
    // Once open, a point at y 292, in the gap above the close button, belongs to the browser.
    EXPECT_NE (rig.standIn.getComponentAt (Rig::margin + 200, Rig::margin + 292), &rig.standIn);

    // Each button lights from the click until shortly after it.
    EXPECT_TRUE (m.getNameButton().getToggleState());
    GuiTestRig::pumpMessages (300);
    // After 300 ms the light has gone out.
    EXPECT_FALSE (m.getNameButton().getToggleState());

    clickButton (m.getCloseButton());
    EXPECT_FALSE (m.isBrowserOpen());
}

TEST (PresetManager, StarTogglesTheFavouriteWithoutLoadingAndTheNameLoads)
{
    Rig rig;
    rig.writePreset ("Alpha.T73Preset", 3.0f);
    const auto beta = rig.writePreset ("Beta.T73Preset", 6.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());
    // Rows are names without extension, Alpha before Beta.
    ASSERT_EQ (rig.rowNames(), juce::StringArray ({ "Alpha", "Beta" }));
    EXPECT_EQ (m.getList().getModel()->getNameForRow (1), "Beta") << "what a screen reader says";

    // A click on row 1's star: favourites are kept by full path, the gain stays 0 so nothing was
    // loaded, and no row is selected.
    rig.clickRow (1, true);
    EXPECT_TRUE (m.getStorage().getFavourites().contains (beta.getFullPathName()));
    EXPECT_EQ (rig.gain(), 0.0f);
    EXPECT_EQ (m.getStorage().getSelectedRow(), -1) << "the star does not select the row";

    rig.clickRow (1, true);
    EXPECT_FALSE (m.getStorage().getFavourites().contains (beta.getFullPathName()));

    // A click on the name loads Beta's gain of 6, shows its name, selects the row and enables
    // Delete.
    rig.clickRow (1, false);
    EXPECT_EQ (rig.gain(), 6.0f);
    EXPECT_EQ (m.getNameButton().getButtonText(), "Beta");
    EXPECT_EQ (m.getStorage().getSelectedRow(), 1);
    EXPECT_TRUE (m.getDeleteButton().isEnabled());
}

TEST (PresetManager, FavouritesModeDisablesNewFolderAndDeleteNeedsARow)
{
    Rig rig;
    const auto alpha = rig.writePreset ("Alpha.T73Preset", 3.0f);
    rig.writePreset ("Sub/Beta.T73Preset", 6.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());
    // Alpha, row 0 of the root listing, is starred before favourites mode is entered.
    rig.clickRow (0, true);

    // Selecting the favourites item with notification switches the storage to favourites mode,
    // which lists only the starred Alpha.
    m.getFavouritesItem()->setSelected (true, true);
    EXPECT_TRUE (m.getStorage().isFavouritesMode());
    EXPECT_EQ (rig.rowNames(), juce::StringArray ({ "Alpha" }));
    EXPECT_FALSE (m.getNewFolderButton().isEnabled());
    EXPECT_FALSE (m.getDeleteButton().isEnabled());

    rig.clickRow (0, false);
    EXPECT_TRUE (m.getDeleteButton().isEnabled());

    // Unstarring in favourites mode takes the row away at once.
    rig.clickRow (0, true);
    EXPECT_TRUE (rig.rowNames().isEmpty());
    EXPECT_TRUE (alpha.existsAsFile());

    // A folder other than the root can be deleted with no row selected; the root cannot.
    m.revealFolder (rig.root.getChildFile ("Sub"))->setSelected (true, true);
    EXPECT_TRUE (m.getNewFolderButton().isEnabled());
    EXPECT_TRUE (m.getDeleteButton().isEnabled());
    m.getPresetsItem()->setSelected (true, true);
    EXPECT_FALSE (m.getDeleteButton().isEnabled());
}

TEST (PresetManager, SaveAsksCommandSOverwritesAtOnceAndNothingToSaveIsSaid)
{
    Rig rig;
    const auto alpha = rig.writePreset ("Alpha.T73Preset", 3.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    // Nothing selected and no current preset name.
    clickButton (m.getSaveButton());
    EXPECT_TRUE (m.getGeneralPanel().isVisible());
    EXPECT_TRUE (m.getGeneralPanel().isMessageOnly());
    EXPECT_EQ (m.getGeneralPanel().getMessage(), "Pick a preset to save!");
    clickButton (m.getGeneralPanel().confirmButton);
    EXPECT_FALSE (m.getGeneralPanel().isVisible());

    // A selected preset: Save asks first, ✘ leaves the file alone, ✔ writes and collapses.
    rig.clickRow (0, false);
    rig.setGain (9.0f);
    // With a row selected and the gain now 9, Save asks before writing, and cancelButton leaves
    // Alpha at 3.
    clickButton (m.getSaveButton());
    EXPECT_EQ (m.getGeneralPanel().getMessage(), "Overwrite the preset 'Alpha'?");
    EXPECT_FALSE (m.getGeneralPanel().isMessageOnly());
    clickButton (m.getGeneralPanel().cancelButton);
    EXPECT_EQ (rig.gainIn (alpha), 3.0f);

    clickButton (m.getSaveButton());
    clickButton (m.getGeneralPanel().confirmButton);
    EXPECT_EQ (rig.gainIn (alpha), 9.0f);
    EXPECT_FALSE (m.isBrowserOpen());

    // Command-S over the list saves the selected preset at once: the list does not swallow it,
    // the browser takes it.
    clickButton (m.getNameButton());
    rig.clickRow (0, false);
    rig.setGain (-4.0f);
    // The list returns false for Command-S, so the key goes up to the browser, whose keyPressed
    // saves without a panel and without an alert.
    EXPECT_FALSE (m.getList().keyPressed (Rig::commandS()));
    EXPECT_TRUE (m.keyPressed (Rig::commandS()));
    EXPECT_EQ (rig.gainIn (alpha), -4.0f);
    EXPECT_FALSE (m.getGeneralPanel().isVisible());
    EXPECT_TRUE (rig.seams.alerts.empty()) << rig.alertTexts().joinIntoString ("; ");
}

TEST (PresetManager, SaveWithoutSelectionOffersTheCurrentNameAndAsksBeforeOverwriting)
{
    Rig rig;
    const auto alpha = rig.writePreset ("Alpha.T73Preset", 3.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());
    rig.clickRow (0, false);   // loads Alpha: the current name is now "Alpha"
    // Deselecting and reselecting the root item lists it afresh with no row selected, while the
    // current preset name stays "Alpha".
    m.getPresetsItem()->setSelected (false, true);
    m.getPresetsItem()->setSelected (true, true);   // the folder listed afresh, no row selected
    ASSERT_EQ (m.getStorage().getSelectedRow(), -1);

    rig.setGain (7.0f);
    // With no row selected, Save opens the save-as panel filled with the current name.
    clickButton (m.getSaveButton());
    ASSERT_TRUE (m.getSaveAsPanel().isVisible());
    EXPECT_EQ (m.getSaveAsPanel().field.getText(), "Alpha");

    // Confirming a name that is taken writes nothing: the save-as panel closes and the overwrite
    // question goes up, with the file still at 3.
    clickButton (m.getSaveAsPanel().confirmButton);
    EXPECT_FALSE (m.getSaveAsPanel().isVisible());
    EXPECT_EQ (m.getGeneralPanel().getMessage(), "Overwrite the preset 'Alpha'?");
    EXPECT_EQ (rig.gainIn (alpha), 3.0f);
    EXPECT_TRUE (m.keyPressed (Rig::commandS())) << "Command-S confirms the pending question";
    EXPECT_EQ (rig.gainIn (alpha), 7.0f);
}

TEST (PresetManager, SaveAsOffersNewPresetTogglesAndSanitisesTypedNames)
{
    Rig rig;
    const auto take = rig.writePreset ("Take.T73Preset", 1.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    // The save-as panel never overwrites: a taken name gets a number.
    clickButton (m.getSaveAsButton());
    // "Take" is taken, so the new file gets another name; the test requires only that it differs
    // from "Take", exists in the root and shows on the name button, while Take keeps its gain of
    // 1.
    m.getSaveAsPanel().field.setText ("Take");
    clickButton (m.getSaveAsPanel().confirmButton);
    EXPECT_EQ (rig.gainIn (take), 1.0f);
    EXPECT_EQ (rig.rowNames().size(), 2);
    EXPECT_TRUE (rig.root.getChildFile (m.getNameButton().getButtonText() + ".T73Preset").existsAsFile());
    EXPECT_NE (m.getNameButton().getButtonText(), "Take");
    // The save collapsed the browser; reopening it, clearing the row and emptying the processor's
    // stored preset name leave save-as nothing to offer but "New Preset".
    clickButton (m.getNameButton());
    m.getStorage().selectRow (-1);
    rig.processor->setExtraProperty ("", "vd_t73_presetname");

    clickButton (m.getSaveAsButton());
    ASSERT_TRUE (m.getSaveAsPanel().isVisible());
    EXPECT_EQ (m.getSaveAsPanel().field.getText(), "New Preset");
    clickButton (m.getSaveAsButton());
    EXPECT_FALSE (m.getSaveAsPanel().isVisible()) << "a second click hides the panel";

    struct Case
    {
        const char* typed;
        const char* written;   // nullptr: refused with "Please enter a name."
    };

    // Trailing spaces are trimmed, the path characters / and : are dropped, names of only dots or
    // only spaces are refused, and non-ASCII letters are kept.
    const Case cases[] = {
        { "My Preset ", "My Preset" },
        { "a/b:c", "abc" },
        { "...", nullptr },
        { "  ", nullptr },
        { "Ünïcødé Ñame", "Ünïcødé Ñame" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        rig.seams.alerts.clear();

        // A successful save collapses the browser, so each case reopens it and relists the root
        // with no row selected.
        if (! m.isBrowserOpen())
            clickButton (m.getNameButton());

        m.getPresetsItem()->setSelected (false, true);
        m.getPresetsItem()->setSelected (true, true);
        clickButton (m.getSaveAsButton());
        ASSERT_TRUE (m.getSaveAsPanel().isVisible());
        // CharPointer_UTF8 has the literal's bytes read as UTF-8, which the non-ASCII case needs.
        m.getSaveAsPanel().field.setText (juce::CharPointer_UTF8 (c.typed));
        clickButton (m.getSaveAsPanel().confirmButton);

        if (c.written == nullptr)
        {
            EXPECT_EQ (rig.alertTexts(), juce::StringArray ("Save Preset / Please enter a name."));
            EXPECT_TRUE (m.getSaveAsPanel().isVisible()) << "the name can be corrected";
            clickButton (m.getSaveAsPanel().cancelButton);
        }
        else
        {
            EXPECT_TRUE (rig.seams.alerts.empty());
            EXPECT_TRUE (rig.root.getChildFile (juce::String (juce::CharPointer_UTF8 (c.written)) + ".T73Preset").existsAsFile());
            EXPECT_EQ (m.getNameButton().getButtonText(), juce::String (juce::CharPointer_UTF8 (c.written)));
            EXPECT_FALSE (m.isBrowserOpen()) << "a successful save collapses the browser";
        }
    }
}

TEST (PresetManager, RenameGoesThroughTheSanitiserAndProtectsTheDefault)
{
    Rig rig;
    rig.writePreset ("Default.T73Preset", 0.0f);
    rig.writePreset ("Take.T73Preset", 1.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    // Row 0 is Default: Rename shows the warning panel in place of the rename panel.
    rig.clickRow (0, false);
    clickButton (m.getRenameButton());
    EXPECT_TRUE (m.getRenameWarningPanel().isVisible());
    EXPECT_EQ (m.getRenameWarningPanel().getMessage(), "Cannot rename the Default Preset!");
    EXPECT_FALSE (m.getRenamePanel().isVisible());
    clickButton (m.getRenameWarningPanel().confirmButton);
    EXPECT_FALSE (m.getRenameWarningPanel().isVisible());

    rig.clickRow (1, false);
    clickButton (m.getRenameButton());
    ASSERT_TRUE (m.getRenamePanel().isVisible());
    EXPECT_EQ (m.getRenamePanel().field.getText(), "Take");

    // ".." is refused like "...", and the panel stays open for another try.
    m.getRenamePanel().field.setText ("..");
    clickButton (m.getRenamePanel().confirmButton);
    EXPECT_EQ (rig.alertTexts(), juce::StringArray ("Rename Preset / Please enter a name."));
    EXPECT_TRUE (m.getRenamePanel().isVisible());

    // ":" and "?" are removed and the space is kept, giving "Take final", which lists after
    // Default.
    m.getRenamePanel().field.setText ("Take: final?");
    clickButton (m.getRenamePanel().confirmButton);
    EXPECT_FALSE (m.getRenamePanel().isVisible());
    EXPECT_EQ (rig.rowNames(), juce::StringArray ({ "Default", "Take final" }));
    EXPECT_EQ (m.getNameButton().getButtonText(), "Take final") << "the current preset follows its file";
}

TEST (PresetManager, NewFolderOpensTheRenamePanelOnIt)
{
    Rig rig;
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    // New Folder creates "New Folder" in the listed root, lists it and opens the rename panel on
    // it at once.
    clickButton (m.getNewFolderButton());
    const auto made = rig.root.getChildFile ("New Folder");
    ASSERT_TRUE (made.isDirectory());
    EXPECT_EQ (m.getStorage().getListedFolder(), made);
    ASSERT_TRUE (m.getRenamePanel().isVisible());
    EXPECT_EQ (m.getRenamePanel().field.getText(), "New Folder");

    m.getRenamePanel().field.setText ("Mastering");
    // After the rename, the listed folder and the tree's selection follow the folder to its new
    // name.
    clickButton (m.getRenamePanel().confirmButton);
    const auto renamed = rig.root.getChildFile ("Mastering");
    EXPECT_TRUE (renamed.isDirectory());
    EXPECT_EQ (m.getStorage().getListedFolder(), renamed);
    ASSERT_NE (m.revealFolder (renamed), nullptr);
    EXPECT_TRUE (m.revealFolder (renamed)->isSelected());
}

TEST (PresetManager, DeleteAsksInItsPanelAndTheDefaultIsProtected)
{
    Rig rig;
    rig.writePreset ("Default.T73Preset", 0.0f);
    const auto take = rig.writePreset ("Take.T73Preset", 1.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    // As with rename, the Default is refused, here in a message-only delete panel.
    rig.clickRow (0, false);
    clickButton (m.getDeleteButton());
    EXPECT_EQ (m.getDeletePanel().getMessage(), "Cannot delete the Default Preset!");
    EXPECT_TRUE (m.getDeletePanel().isMessageOnly());
    clickButton (m.getDeletePanel().confirmButton);

    rig.clickRow (1, false);
    clickButton (m.getDeleteButton());
    EXPECT_EQ (m.getDeletePanel().getMessage(), "Delete preset 'Take'?");
    // Cancel keeps Take; a second Delete with confirm removes it, leaves Default as the only row
    // and hides the panel.
    clickButton (m.getDeletePanel().cancelButton);
    EXPECT_TRUE (take.existsAsFile());

    clickButton (m.getDeleteButton());
    clickButton (m.getDeletePanel().confirmButton);
    EXPECT_FALSE (take.existsAsFile());
    EXPECT_EQ (rig.rowNames(), juce::StringArray ("Default"));
    EXPECT_FALSE (m.getDeletePanel().isVisible());
}

TEST (PresetManager, ListKeysMoveAndLoadAndLetOtherKeysThrough)
{
    Rig rig;
    rig.writePreset ("A.T73Preset", 1.0f);
    rig.writePreset ("B.T73Preset", 2.0f);
    rig.writePreset ("C.T73Preset", 3.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());
    auto& list = m.getList();

    struct Step
    {
        int key;
        float gain;
    };

    // Down from no row loads the first; each further Down or Up loads the neighbour, and the ends hold.
    const Step steps[] = { { juce::KeyPress::downKey, 1.0f }, { juce::KeyPress::downKey, 2.0f }, { juce::KeyPress::downKey, 3.0f }, { juce::KeyPress::downKey, 3.0f }, { juce::KeyPress::upKey, 2.0f }, { juce::KeyPress::upKey, 1.0f }, { juce::KeyPress::upKey, 1.0f } };

    for (const auto& s : steps)
    {
        // The list returns true for each arrow it handles.
        EXPECT_TRUE (list.keyPressed (Rig::key (s.key)));
        EXPECT_EQ (rig.gain(), s.gain);
    }

    EXPECT_EQ (m.getStorage().getSelectedRow(), 0);

    // Keys the list does not use go on to the browser and the host (space starts playback).
    EXPECT_FALSE (list.keyPressed (Rig::key (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (list.keyPressed (Rig::key ('a')));
    // Down with Shift held is let through as well.
    EXPECT_FALSE (list.keyPressed (Rig::key (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier)));

    // Left is used by the list and clears the row selection.
    EXPECT_TRUE (list.keyPressed (Rig::key (juce::KeyPress::leftKey)));
    EXPECT_EQ (m.getStorage().getSelectedRow(), -1);

    // Return is used too, and closes the browser.
    EXPECT_TRUE (list.keyPressed (Rig::key (juce::KeyPress::returnKey)));
    EXPECT_FALSE (m.isBrowserOpen());
}

TEST (PresetManager, ArrowsStepThroughTheCurrentPresetsFolder)
{
    Rig rig;
    rig.writePreset ("Sub/A.T73Preset", 1.0f);
    rig.writePreset ("Sub/B.T73Preset", 2.0f);
    auto& m = rig.openEditor();
    // The preset is loaded with the browser closed; Next and Previous step within its folder Sub.
    m.loadPresetFile (rig.root.getChildFile ("Sub/A.T73Preset"));

    clickButton (m.getNextButton());
    EXPECT_EQ (rig.gain(), 2.0f);
    EXPECT_EQ (m.getNameButton().getButtonText(), "B");
    clickButton (m.getNextButton());
    EXPECT_EQ (rig.gain(), 2.0f) << "no wrap-around";
    clickButton (m.getPreviousButton());
    EXPECT_EQ (rig.gain(), 1.0f);
    // The tree follows to Sub even though the browser was never opened.
    EXPECT_TRUE (m.revealFolder (rig.root.getChildFile ("Sub"))->isSelected());
}

TEST (PresetManager, ModifiedDotFollowsChangesAfterTheFirstSecondAndComesBackWithTheEditor)
{
    Rig rig;
    const auto alpha = rig.writePreset ("Alpha.T73Preset", 1.0f);
    auto& m = rig.openEditor();
    // The dot area is in the browser's coordinates; adding the margin moves it into the standIn
    // image, where countPixelsNear counts pixels within 24 of the dot colour.
    const auto dot = m.getModifiedDotArea().translated (Rig::margin, Rig::margin);
    const auto dotColour = rig.theme.getColour (0.7f);
    auto dotPixels = [&]
    {
        // The snapshot's name records whether the processor holds the modified mark.
        const bool marked = rig.processor->presetModified.load() != 0;
        const auto image = rig.snapshot (marked ? "preset-browser-closed-modified" : "preset-browser-closed-unmodified");
        return GuiTestRig::countPixelsNear (image, dot, dotColour, 24);
    };

    // A load while the browser's own first arming is still due: changes in the second after the
    // load are not modifications, however the two timers fall.
    GuiTestRig::pumpMessages (600);
    // Counted from this load: the gain changes at 700 ms and is checked at 2300 ms, still
    // unmarked.
    m.loadPresetFile (alpha);
    GuiTestRig::pumpMessages (700);
    rig.setGain (5.0f);
    GuiTestRig::pumpMessages (1600);
    EXPECT_EQ (rig.processor->presetModified.load(), 0);
    EXPECT_EQ (dotPixels(), 0);

    // A change 2300 ms after the load is marked within the next 1300 ms and the dot is drawn.
    rig.setGain (6.0f);
    GuiTestRig::pumpMessages (1300);
    EXPECT_EQ (rig.processor->presetModified.load(), 1);
    EXPECT_GT (dotPixels(), 10);

    // The state keeps the mark: a new editor shows the dot at once.
    rig.closeEditor();
    // Clearing the flag with no editor open does not lose the mark: the new browser sets it back
    // to 1 when it opens.
    rig.processor->presetModified.store (0);
    rig.openEditor();
    EXPECT_EQ (rig.processor->presetModified.load(), 1);
    EXPECT_GT (dotPixels(), 10);

    // The next load clears it.
    ASSERT_TRUE (rig.manager->loadPresetFile (alpha));
    EXPECT_EQ (rig.processor->presetModified.load(), 0);
    EXPECT_EQ (dotPixels(), 0);
}

TEST (PresetManager, PresetsDraggedOutAreOfferedAsCopiesFoldersStayInside)
{
    Rig rig;
    const auto alpha = rig.writePreset ("Alpha.T73Preset", 1.0f);
    rig.writePreset ("Sub/B.T73Preset", 1.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    juce::SparseSet<int> rows;
    // juce::Range's end is exclusive, so { 0, 1 } holds row 0 alone.
    rows.addRange ({ 0, 1 });
    const auto description = m.getList().getModel()->getDragSourceDescription (rows);

    juce::StringArray files;
    bool canMove = true;
    // An external drag offers the preset's path with canMove false, so the target may copy it but
    // not move it.
    EXPECT_TRUE (m.shouldDropFilesWhenDraggedExternally ({ description, &m.getList(), {} }, files, canMove));
    EXPECT_EQ (files, juce::StringArray (alpha.getFullPathName()));
    EXPECT_FALSE (canMove);

    files.clear();
    const auto folder = m.revealFolder (rig.root.getChildFile ("Sub"))->getDragSourceDescription();
    // A folder dragged from the tree is not offered outside, and no path is filled in.
    EXPECT_FALSE (m.shouldDropFilesWhenDraggedExternally ({ folder, &m.getTree(), {} }, files, canMove));
    EXPECT_TRUE (files.isEmpty());
}

TEST (PresetManager, ClosingTheEditorWithQuestionsAlertsAndRefreshesPendingIsSafe)
{
    Rig rig;
    rig.writePreset ("Take.T73Preset", 1.0f);
    rig.writePreset ("Other/Take.T73Preset", 1.0f);
    auto& m = rig.openEditor();
    clickButton (m.getNameButton());

    // A confirmation open, an alert open (a drop the library refuses in part), and the tree's
    // refresh after that drop still queued.
    rig.clickRow (0, false);
    auto* other = m.revealFolder (rig.root.getChildFile ("Other"));
    ASSERT_NE (other, nullptr);
    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 1 });
    // Row 0 dropped on Other, which already holds a Take.T73Preset, is refused in part and raises
    // the alert.
    other->itemDropped ({ m.getList().getModel()->getDragSourceDescription (rows), &m.getList(), {} }, 0);
    ASSERT_EQ (rig.alertTexts(), juce::StringArray ("Move Preset / Some files could not be moved."));
    // The browser is closed and reopened, a row selected and Delete pressed, so the delete
    // question is open when the editor closes.
    clickButton (m.getNameButton());
    clickButton (m.getNameButton());
    rig.clickRow (0, false);
    clickButton (m.getDeleteButton());
    ASSERT_TRUE (m.getDeletePanel().isVisible());

    // The browser is destroyed with the delete panel open, the alert unanswered and the tree
    // refresh still queued.
    rig.closeEditor();
    GuiTestRig::pumpMessages (1200);   // the queued refresh, the flash and re-arm timers
    // Each recorded alert's onClosed runs after the browser is gone, as a late answer from the
    // user would.
    for (auto& alert : rig.seams.alerts)
        if (alert.onClosed)
            alert.onClosed();

    // Neither the move nor the delete took effect: the root's Take is still there.
    EXPECT_TRUE (rig.root.getChildFile ("Take.T73Preset").existsAsFile());
}
