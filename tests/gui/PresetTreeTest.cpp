// The folder tree of the preset browser: its rows and their order, chevrons, openness across
// refreshes, keys, drops from the list, from the tree and from other applications, and snapshots
// of the whole browser in both themes.
#include <gtest/gtest.h>

#include "PresetBrowserRig.h"

namespace
{
using Rig = PresetBrowserRig;

// Collects the folder names of an item's direct sub-items in display order, so order checks
// compare names rather than pointers. Every sub-item is cast to MTreeViewItem, so it only suits
// items whose children are all folder rows, such as the Presets item.
juce::StringArray childNames (juce::TreeViewItem& item)
{
    juce::StringArray names;
    for (int i = 0; i < item.getNumSubItems(); ++i)
        names.add (static_cast<MTreeViewItem*> (item.getSubItem (i))->getFolder().getFileName());
    return names;
}

// Builds one single-row range per number (row 2 becomes [2, 3)) and asks the list model for the
// description a drag of those rows would carry, so a drop can be simulated without a mouse.
// Repeated numbers merge into one range in the set.
juce::var describeRows (MPresetManager& m, std::initializer_list<int> rowNumbers)
{
    juce::SparseSet<int> rows;
    for (auto r : rowNumbers)
        rows.addRange ({ r, r + 1 });
    return m.getList().getModel()->getDragSourceDescription (rows);
}

// Sets the global current modifiers to Shift alone and clears them on destruction. A drop made
// inside its scope sees Shift, and the scope must close before later checks or they would still
// see Shift held.
struct ShiftHeld
{
    ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    ~ShiftHeld() { juce::ModifierKeys::currentModifiers = {}; }
};
}   // namespace

TEST (PresetTree, ShowsFavouritesThenPresetsWithVisibleFoldersInNaturalOrder)
{
    Rig rig;
    // ".hidden" and the dot-named child of "Only Hidden" check that hidden folders are skipped.
    // "Deep/Er/Est" gives Deep a visible sub-folder two levels down.
    for (auto* name : { "Take 10", "take 2", "Take 1", ".hidden", "Only Hidden/.cache", "Deep/Er/Est" })
        rig.root.getChildFile (name).createDirectory();

    auto& m = rig.openEditor();
    auto* root = m.getTree().getRootItem();
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (m.getTree().isRootItemVisible());
    // The root row itself is hidden, so its two children, Favourites and Presets, are the top
    // rows.
    ASSERT_EQ (root->getNumSubItems(), 2);
    EXPECT_EQ (root->getSubItem (0), m.getFavouritesItem());
    EXPECT_EQ (root->getSubItem (1), m.getPresetsItem());
    EXPECT_EQ (m.getPresetsItem()->getFolder().getFileName(), "Presets");
    EXPECT_TRUE (m.getPresetsItem()->isOpen());

    // Numbers compare by value and case is ignored, so "take 2" falls between "Take 1" and "Take
    // 10". A plain case-sensitive sort would give "Take 1", "Take 10", "take 2".
    EXPECT_EQ (childNames (*m.getPresetsItem()),
               juce::StringArray ({ "Deep", "Only Hidden", "Take 1", "take 2", "Take 10" }));

    // Chevrons only where a visible sub-folder exists.
    auto* onlyHidden = m.revealFolder (rig.root.getChildFile ("Only Hidden"));
    auto* deep = m.revealFolder (rig.root.getChildFile ("Deep"));
    // Only Hidden holds nothing but ".cache", so it gets no chevron, while Deep has Er.
    EXPECT_FALSE (onlyHidden->mightContainSubItems());
    EXPECT_TRUE (deep->mightContainSubItems());
    EXPECT_FALSE (m.getFavouritesItem()->mightContainSubItems());

    // A screen reader names rows by their level and row, none having a tooltip.
    EXPECT_EQ (m.getFavouritesItem()->getAccessibilityName(), "Level 0 row 0");
    EXPECT_EQ (m.getPresetsItem()->getAccessibilityName(), "Level 0 row 1");
    EXPECT_EQ (onlyHidden->getAccessibilityName(), "Level 1 row 1");
}

TEST (PresetTree, KeysMoveTheSelectionAndRightLoadsIntoTheList)
{
    Rig rig;
    rig.writePreset ("A/One.T73Preset", 1.0f);
    rig.writePreset ("A/Two.T73Preset", 2.0f);
    rig.root.getChildFile ("B").createDirectory();
    auto& m = rig.openEditor();
    auto& tree = m.getTree();
    // The second argument deselects every other item, so Down starts from Presets alone.
    m.getPresetsItem()->setSelected (true, true);

    // Down moves to Presets' first child, A, and selecting a folder row lists that folder's
    // presets.
    EXPECT_TRUE (tree.keyPressed (Rig::key (juce::KeyPress::downKey)));
    EXPECT_EQ (m.getStorage().getListedFolder(), rig.root.getChildFile ("A"));
    EXPECT_EQ (rig.rowNames(), juce::StringArray ({ "One", "Two" }));

    // Right loads the first row (no row selected yet), then the row selected in the list.
    EXPECT_TRUE (tree.keyPressed (Rig::key (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.gain(), 1.0f);
    EXPECT_EQ (m.getStorage().getSelectedRow(), 0);
    // In the list, Down selects and loads the next row, so the gain follows to 2.
    EXPECT_TRUE (m.getList().keyPressed (Rig::key (juce::KeyPress::downKey)));
    EXPECT_EQ (rig.gain(), 2.0f);
    EXPECT_TRUE (tree.keyPressed (Rig::key (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.gain(), 2.0f) << "Right loads the selected row, it does not jump back";
    EXPECT_EQ (m.getStorage().getSelectedRow(), 1);

    // Up from A returns to Presets, which lists the root. A second Up reaches Favourites and
    // switches the storage into favourites mode.
    EXPECT_TRUE (tree.keyPressed (Rig::key (juce::KeyPress::upKey)));
    EXPECT_EQ (m.getStorage().getListedFolder(), rig.root);
    EXPECT_TRUE (tree.keyPressed (Rig::key (juce::KeyPress::upKey)));
    EXPECT_TRUE (m.getStorage().isFavouritesMode());

    // Keys the tree does not use go on to the browser (Command-S) and the host.
    EXPECT_FALSE (tree.keyPressed (Rig::commandS()));
    EXPECT_FALSE (tree.keyPressed (Rig::key (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (tree.keyPressed (Rig::key (juce::KeyPress::leftKey)));
}

TEST (PresetTree, DropsMoveOrCopyAndKeepEveryFolderAsOpenAsItWas)
{
    Rig rig;
    rig.writePreset ("One.T73Preset", 1.0f);
    rig.writePreset ("Two.T73Preset", 2.0f);
    rig.root.getChildFile ("Open/Inner/Deeper").createDirectory();
    rig.root.getChildFile ("Closed/Sub").createDirectory();
    auto& m = rig.openEditor();
    m.getPresetsItem()->setSelected (true, true);
    m.revealFolder (rig.root.getChildFile ("Open/Inner/Deeper"));   // opens Open and Inner
    auto* open = m.revealFolder (rig.root.getChildFile ("Open"));
    auto* closed = m.revealFolder (rig.root.getChildFile ("Closed"));
    // These preconditions stop the test if revealFolder did not leave Open open and Closed shut.
    ASSERT_TRUE (open->isOpen());
    ASSERT_FALSE (closed->isOpen());

    // Move "One" onto the closed folder.
    const auto one = describeRows (m, { 0 });
    // The drag source is the list, so the drop is taken as presets rather than a folder.
    ASSERT_TRUE (closed->isInterestedInDragSource ({ one, &m.getList(), {} }));
    closed->itemDropped ({ one, &m.getList(), {} }, 0);
    // The checks below run after messages are pumped, so work queued by the drop has had a chance
    // to finish before the tree and list are inspected.
    GuiTestRig::pumpMessages (30);

    EXPECT_TRUE (rig.root.getChildFile ("Closed/One.T73Preset").existsAsFile());
    EXPECT_FALSE (rig.root.getChildFile ("One.T73Preset").exists());
    // The tree is rebuilt after the move, yet Open and Inner keep their open state. The drop
    // target becomes the selected folder, so the list now shows Closed's only preset.
    EXPECT_TRUE (m.revealFolder (rig.root.getChildFile ("Open"))->isOpen());
    EXPECT_TRUE (static_cast<juce::TreeViewItem*> (m.revealFolder (rig.root.getChildFile ("Open/Inner")))->isOpen());
    EXPECT_TRUE (m.revealFolder (rig.root.getChildFile ("Closed"))->isSelected());
    EXPECT_EQ (rig.rowNames(), juce::StringArray ("One"));

    // With Shift held, "Two" is copied.
    m.getPresetsItem()->setSelected (true, true);
    {
        ShiftHeld shift;
        m.revealFolder (rig.root.getChildFile ("Open"))->itemDropped ({ describeRows (m, { 0 }), &m.getList(), {} }, 0);
    }
    GuiTestRig::pumpMessages (30);
    EXPECT_TRUE (rig.root.getChildFile ("Two.T73Preset").existsAsFile());
    EXPECT_TRUE (rig.root.getChildFile ("Open/Two.T73Preset").existsAsFile());

    // A folder dragged onto one of its own sub-folders is refused, with or without Shift.
    auto* openItem = m.revealFolder (rig.root.getChildFile ("Open"));
    // A folder row supplies its own drag description, and the tree is given as the source.
    const auto openFolder = openItem->getDragSourceDescription();
    auto* deeper = m.revealFolder (rig.root.getChildFile ("Open/Inner/Deeper"));
    EXPECT_FALSE (deeper->isInterestedInDragSource ({ openFolder, &m.getTree(), {} }));
    {
        ShiftHeld shift;
        EXPECT_FALSE (deeper->isInterestedInDragSource ({ openFolder, &m.getTree(), {} }));
    }
    // Favourites yields a void description, so it cannot be dragged anywhere.
    EXPECT_TRUE (m.getFavouritesItem()->getDragSourceDescription().isVoid());
    // None of the drops above may raise an alert. On failure the message lists any alerts that did
    // appear.
    EXPECT_TRUE (rig.seams.alerts.empty()) << rig.alertTexts().joinIntoString ("; ");
}

TEST (PresetTree, FilesFromOtherApplicationsAreCopiedInPresetsOnly)
{
    Rig rig;
    rig.root.getChildFile ("Target").createDirectory();
    auto& m = rig.openEditor();
    auto* target = m.revealFolder (rig.root.getChildFile ("Target"));

    // The folder sits in the temporary area outside the preset root, standing for another
    // application's files.
    const auto outside = rig.temp.folder.getChildFile ("Downloads");
    outside.createDirectory();
    const auto preset = outside.getChildFile ("Shared.T73Preset");
    // The upper-case extension checks that the extension is matched regardless of case.
    const auto upper = outside.getChildFile ("Loud.T73PRESET");
    // Valid preset data with a gain of 4, written to several of the files below.
    auto chunk = PresetTestRig::chunkWith (rig.helper, "vd_t73_gain_s", 4.0f);
    preset.replaceWithData (chunk.getData(), chunk.getSize());
    upper.replaceWithData (chunk.getData(), chunk.getSize());
    const auto text = outside.getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    const auto defaultPreset = outside.getChildFile ("default.T73Preset");
    defaultPreset.replaceWithData (chunk.getData(), chunk.getSize());
    const auto folderNamedLikeAPreset = outside.getChildFile ("Folder.T73Preset");
    folderNamedLikeAPreset.createDirectory();

    struct Case
    {
        juce::StringArray paths;
        bool accepted;
    };

    // A drop is accepted only when every path qualifies. One text file rejects the whole pair. A
    // file named default, a folder carrying the extension, and a path that does not exist are each
    // refused.
    const Case cases[] = {
        { { preset.getFullPathName(), upper.getFullPathName() }, true },
        { { preset.getFullPathName(), text.getFullPathName() }, false },
        { { defaultPreset.getFullPathName() }, false },
        { { folderNamedLikeAPreset.getFullPathName() }, false },
        { { outside.getChildFile ("missing.T73Preset").getFullPathName() }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (target->isInterestedInFileDrag (c.paths), c.accepted) << c.paths.joinIntoString (", ");

    // Only the accepted pair is dropped. The copies keep their names and extensions, as the checks
    // below show.
    target->filesDropped (cases[0].paths, 0);
    GuiTestRig::pumpMessages (30);
    EXPECT_TRUE (rig.root.getChildFile ("Target/Shared.T73Preset").existsAsFile());
    EXPECT_TRUE (rig.root.getChildFile ("Target/Loud.T73PRESET").existsAsFile());
    EXPECT_TRUE (preset.existsAsFile()) << "copied, never moved";
    // The list shows the target folder sorted by name, so "Loud" precedes "Shared".
    EXPECT_EQ (rig.rowNames(), juce::StringArray ({ "Loud", "Shared" }));

    // Dropped again: the copies exist, nothing is replaced, and the user hears of it.
    target->filesDropped (cases[0].paths, 0);
    // No messages are pumped here, so the alert appears during filesDropped itself.
    EXPECT_EQ (rig.alertTexts(), juce::StringArray ("Import Preset / Some files could not be copied."));
}

TEST (PresetTree, Snapshots)
{
    // Each theme gets a fresh rig, and its suffix keeps the snapshot names apart.
    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        Rig rig;
        rig.theme.setType (type);
        const juce::String suffix = type == PhosphorThemeType::P3Amber ? "amber" : "green";

        rig.writePreset ("Default.T73Preset", 0.0f);
        const auto loud = rig.writePreset ("Mastering/Loud and Clear.T73Preset", 1.0f);
        rig.writePreset ("Mastering/Streaming -14 LUFS.T73Preset", 2.0f);
        rig.writePreset ("Mastering/Vinyl Pre-Master.T73Preset", 3.0f);
        rig.writePreset ("Mastering/Podcasts/Voice Leveller.T73Preset", 4.0f);
        // Non-ASCII file and folder names, built from UTF-8 bytes, test how such names are drawn
        // in the tree and list.
        const auto cyrillic = rig.writePreset (juce::String (juce::CharPointer_UTF8 ("Mastering/\xd0\x93\xd1\x80\xd0\xbe\xd0\xbc\xd0\xba\xd0\xbe.T73Preset")), 5.0f);
        rig.writePreset (juce::String (juce::CharPointer_UTF8 ("Mastering/\xe6\x94\xbe\xe9\x80\x81\xe7\x94\xa8.T73Preset")), 6.0f);
        rig.writePreset (juce::String (juce::CharPointer_UTF8 ("Clients/Caf\xc3\xa9 Ol\xc3\xa9/Album Master.T73Preset")), 7.0f);
        // "Take 10" and "Take 2" under Clients check natural order in the drawn tree.
        rig.writePreset ("Clients/Take 10/Final.T73Preset", 8.0f);
        rig.writePreset ("Clients/Take 2/Final.T73Preset", 8.0f);
        // ".git" is hidden and must not appear in any snapshot.
        rig.root.getChildFile (".git").createDirectory();

        auto& m = rig.openEditor();
        // Making "Loud and Clear" the current preset and a favourite puts a marked row in the list
        // for the star check.
        m.loadPresetFile (loud);
        m.getStorage().getFavourites().add (loud.getFullPathName());
        m.getStorage().getFavourites().add (cyrillic.getFullPathName());

        rig.snapshot ("preset-browser-closed-" + suffix);

        // The first snapshot shows the browser closed. This click precedes the open snapshot.
        m.getNameButton().triggerClick();
        m.revealFolder (rig.root.getChildFile ("Clients/Take 2"));
        m.revealFolder (rig.root.getChildFile ("Mastering/Podcasts"));
        m.revealFolder (rig.root.getChildFile ("Mastering"))->setSelected (true, true);
        m.getStorage().selectFile (loud);
        const auto open = rig.snapshot ("preset-browser-open-" + suffix);
        // The snapshot includes a margin around the editor, so the list bounds are shifted by it.
        // More than 20 pixels within a tolerance of 10 of the colour must be found there.
        EXPECT_GT (GuiTestRig::countPixelsNear (open, m.getList().getBounds().translated (Rig::margin, Rig::margin),
                                                juce::Colour (0xffffff00), 10),
                   20)
            << "the favourite's star is drawn in yellow";

        m.getFavouritesItem()->setSelected (true, true);
        rig.snapshot ("preset-browser-favourites-" + suffix);

        m.revealFolder (rig.root.getChildFile ("Mastering"))->setSelected (true, true);
        // Save As is clicked a second time before the rename step rather than using a cancel
        // button.
        m.getSaveAsButton().triggerClick();
        rig.snapshot ("preset-browser-panel-save-as-" + suffix);
        m.getSaveAsButton().triggerClick();

        m.getStorage().selectFile (loud);
        m.getRenameButton().triggerClick();
        rig.snapshot ("preset-browser-panel-rename-" + suffix);
        m.getRenamePanel().cancelButton.triggerClick();

        // A row is selected when Save is clicked, and the snapshot records the overwrite panel.
        m.getSaveButton().triggerClick();
        rig.snapshot ("preset-browser-panel-overwrite-" + suffix);
        m.getGeneralPanel().cancelButton.triggerClick();

        // Clearing the row and the stored preset name leaves Save with no preset to target.
        m.getStorage().selectRow (-1);
        rig.processor->setExtraProperty ("", "vd_t73_presetname");
        m.getSaveButton().triggerClick();
        rig.snapshot ("preset-browser-panel-pick-a-preset-" + suffix);
        m.getGeneralPanel().confirmButton.triggerClick();

        // With Mastering selected and no row selected, Delete is aimed at the folder.
        m.getDeleteButton().triggerClick();
        rig.snapshot ("preset-browser-panel-delete-folder-" + suffix);
        m.getDeletePanel().cancelButton.triggerClick();

        m.getPresetsItem()->setSelected (true, true);
        // Default is the only preset in the root, so row 0 is Default, and renaming it must show
        // the warning panel.
        m.getStorage().selectRow (0);
        m.getRenameButton().triggerClick();
        rig.snapshot ("preset-browser-panel-rename-default-" + suffix);
        EXPECT_TRUE (m.getRenameWarningPanel().isVisible());
    }
}
