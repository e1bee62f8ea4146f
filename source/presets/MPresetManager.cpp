/*
 * Runs the preset browser that sits over the editor: a top bar with previous, name and next
 * buttons, which opens a panel holding a folder tree, a preset list, a row of action buttons and
 * inline question and text panels. User actions go to the storage object, which reports back
 * through its callbacks (list, tree, folder, name, saved) and through the nested Feedback, which
 * sends failures to alert boxes and notices or questions to inline panels. Each action sets
 * questionPanel before it calls the storage, and that choice decides which panel a later notice or
 * question appears in. Two timers run beside this: one repaints the modified dot, the other arms
 * the processor's preset timer once. The theme is pushed to every child through
 * applyThemeToChildren.
 */
#include "MPresetManager.h"

#include "FileSafety.h"
#include "PresetLocations.h"
#include "PresetNames.h"
#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"
#include "gui/GuiSeams.h"

//==============================================================================
/** The storage's voice in the browser: failures in the alert box, notices and questions in the
    inline panels. Alert boxes are closed with the browser, so none outlives the component it is
    tied to, and their callbacks reach the browser only while it exists. */
class MPresetManager::Feedback : public PresetReporter,
                                 public PresetConfirmation
{
public:
    // Holds only a reference to the browser; the browser owns this object and hands it to the
    // storage twice, as both reporter and confirmation.
    explicit Feedback (MPresetManager& o) :
        owner (o)
    {
    }
    // Alert boxes still open when the feedback goes are deleted here, so none of them calls back
    // into a browser that no longer exists.
    ~Feedback() override { closeAlerts(); }

    void showFailure (const juce::String& title, const juce::String& message) override
    {
        // commitRename reads this count before and after a rename, and a change tells it the
        // rename failed.
        ++failures;

        auto* modal = juce::ModalComponentManager::getInstance();
        // The count of modal components before the alert is shown tells whether showAlert actually
        // opened a new box.
        const int openBefore = modal->getNumModalComponents();

        // The close callback holds a SafePointer, so it does nothing if the browser was deleted
        // while the box was open.
        juce::Component::SafePointer<MPresetManager> safeOwner (&owner);
        GuiSeams::get().showAlert (juce::MessageBoxIconType::WarningIcon, title, message, "OK", &owner,
                                   [safeOwner]
                                   {
                                       if (auto* manager = safeOwner.getComponent())
                                           manager->focusList();
                                   });

        // Index 0 of the modal manager is the frontmost modal component, taken here as the box
        // just opened; it is kept so closeAlerts can delete it later.
        if (modal->getNumModalComponents() > openBefore)
            alerts.add (modal->getModalComponent (0));
    }

    // Notices and questions are not shown here but forwarded to the browser, which picks the panel
    // through questionPanel.
    void showNotice (const juce::String& message) override { owner.showNotice (message); }

    void askToConfirm (const juce::String& question, std::function<void()> onConfirm) override
    {
        owner.askToConfirm (question, std::move (onConfirm));
    }

    int failureCount() const noexcept { return failures; }

    /** Deletes every alert box still open (the modal manager then drops it without calling back). */
    void closeAlerts()
    {
        // Each entry is a SafePointer, so a box that the user has already closed reads as null and
        // is skipped rather than deleted twice.
        for (auto& alert : alerts)
            if (auto* box = alert.getComponent())
                delete box;

        alerts.clear();
    }

private:
    MPresetManager& owner;
    int failures = 0;
    juce::Array<juce::Component::SafePointer<juce::Component>> alerts;
};

//==============================================================================
namespace
{

// Reads the stored preset name from the processor's EXTRA properties and turns it into the
// displayed form; the result can be empty, which the save buttons check for.
juce::String leafName (PluginProcessor& processor)
{
    return PresetNames::displayNameFor (processor.getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString());
}

/** The ✔ and ✘ buttons that the inline panels share. */
void addConfirmAndCancel (juce::Component& panel, LAFs::ButtonLAF& confirmLAF, juce::ToggleButton& confirmButton,
                          LAFs::ButtonLAF& cancelLAF, juce::ToggleButton& cancelButton)
{
    // Both tuples get the same treatment (text, tooltip, toggle-on-click, look-and-feel, added
    // visible); the confirm tooltip reads "Save" in every panel built with this helper, the delete
    // panel included.
    for (auto [laf, button, text, tip] : { std::make_tuple (&confirmLAF, &confirmButton, "\xe2\x9c\x94", "Save"),
                                           std::make_tuple (&cancelLAF, &cancelButton, "\xe2\x9c\x98", "Cancel") })
    {
        button->setButtonText (juce::String (juce::CharPointer_UTF8 (text)));
        button->setTooltip (tip);
        button->setClickingTogglesState (true);
        laf->attachTo (*button);
        panel.addAndMakeVisible (*button);
    }
}
}   // namespace

// Delegates to the second constructor with the presets root and settings file that PresetLocations
// gives.
MPresetManager::MPresetManager (PluginProcessor& p) :
    MPresetManager (p, PresetLocations::presetsRoot(),
                    PresetLocations::settingsFileFor (PresetLocations::presetSettingsOptions()))
{
}

// Lets the caller choose the presets root and the favourites settings file; the storage is given
// the favourites, the feedback twice and the processor, and the list model reads from the storage.
// initialise runs only once every member exists.
MPresetManager::MPresetManager (PluginProcessor& p, const juce::File& presetsRoot, const juce::File& settingsFile) :
    processor (p),
    feedback (std::make_unique<Feedback> (*this)),
    favourites (settingsFile),
    storage (p, presetsRoot, favourites, *feedback, *feedback),
    listModel (storage),
    list (listModel)
{
    initialise();
}

// Both timers are stopped and alerts closed first, so no timer tick or alert callback reaches a
// half-destroyed browser.
MPresetManager::~MPresetManager()
{
    stopTimer (dotTimerId);
    stopTimer (rearmTimerId);
    feedback->closeAlerts();

    // The storage callbacks capture this, so they are cleared before the members they touch are
    // destroyed.
    storage.onListChanged = nullptr;
    storage.onTreeRebuild = nullptr;
    storage.onFolderChanged = nullptr;
    storage.onNameChanged = nullptr;
    storage.onSaved = nullptr;

    if (theme != nullptr)
        theme->removeListener (this);

    // The tree lets go of its root before superRoot deletes the items, and the look-and-feel is
    // detached before treeLookAndFeel goes.
    tree.setRootItem (nullptr);
    superRoot.reset();
    tree.setLookAndFeel (nullptr);
}

void MPresetManager::initialise()
{
    // One Shared block is held by every tree item: the storage pointer, the selection callbacks
    // and, later, the theme and item height.
    treeShared = std::make_shared<MTreeViewItem::Shared>();
    treeShared->storage = &storage;
    treeShared->onFolderSelected = [this] (const juce::File& folder)
    { folderSelected (folder); };
    treeShared->onFavouritesSelected = [this]
    { favouritesSelected(); };

    tree.setLookAndFeel (&treeLookAndFeel);
    tree.setColour (juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addChildComponent (tree);
    addChildComponent (list);

    // With no root yet there is no openness to keep, and the empty File selects no folder.
    rebuildTree ({});

    wireStorage();
    wireList();
    wireTree();
    wireButtons();
    wirePanels();

    // The dot timer repaints the modified mark every 500 ms; the rearm timer fires once after a
    // second unless a load or save stops it first.
    startTimer (dotTimerId, 500);
    startTimer (rearmTimerId, 1000);

    // Starts closed: tree, list and action buttons are hidden, the backdrop is clear and the
    // component lets clicks through.
    setBrowserOpen (false);

    // The mark as the state holds it, so a preset changed before the editor closed shows its dot
    // as soon as the editor opens again.
    processor.presetModified.store (processor.getExtraPropertyValue ("EXTRA", ExtraIds::redDotState)
                                                .toString()
                                                .getIntValue()
                                            != 0
                                        ? 1
                                        : 0);

    // The name is synced from the processor state before the name button shows it.
    storage.syncPresetNameFromState();
    nameButton.setButtonText (storage.getDisplayedName());
    updateDeleteButton();
    applyThemeToChildren();
}

void MPresetManager::wireStorage()
{
    // The storage decides the rows and the selected row; this callback only mirrors them into the
    // list box.
    storage.onListChanged = [this]
    { syncListFromStorage(); };
    storage.onTreeRebuild = [this] (const juce::File& folder)
    { rebuildTree (folder); };
    storage.onFolderChanged = [this] (const juce::File& folder)
    { folderChangedByDrop (folder); };
    storage.onNameChanged = [this] (const juce::String& name)
    {
        nameButton.setButtonText (name);
        repaint();
    };
    // A save closes the whole browser and cancels the pending first arming.
    storage.onSaved = [this]
    {
        // The save cleared the mark and re-armed its detection.
        stopTimer (rearmTimerId);
        setBrowserOpen (false);
    };
}

void MPresetManager::wireList()
{
    // A single click loads the preset and keeps the browser open; a double click loads it and
    // closes the browser.
    listModel.onRowClicked = [this] (const juce::File& file)
    {
        loadPresetFile (file);
        updateDeleteButton();
    };

    listModel.onRowDoubleClicked = [this] (const juce::File& file)
    {
        loadPresetFile (file);
        setBrowserOpen (false);
    };

    listModel.onFavouritesChanged = [this] (const juce::File&)
    {
        // The storage lists the favourites afresh in favourites mode; the tree keeps its openness.
        list.repaint();
        updateDeleteButton();
    };

    // The list box passes keys here first; a false result lets it handle the key itself.
    list.keyCallback = [this] (const juce::KeyPress& key)
    { return listKeyPressed (key); };
}

void MPresetManager::wireTree()
{
    tree.keyCallback = [this] (const juce::KeyPress& key)
    { return treeKeyPressed (key); };
}

void MPresetManager::wireButtons()
{
    // Only the two arrow buttons use the down state.
    previousLAF.setUseDownState (true);
    nextLAF.setUseDownState (true);

    // The same nine pairs appear again in resized, where each look-and-feel is told its button's
    // size.
    const std::pair<LAFs::ButtonLAF*, juce::ToggleButton*> all[] = {
        { &previousLAF, &previousButton }, { &nextLAF, &nextButton }, { &nameLAF, &nameButton }, { &newFolderLAF, &newFolderButton }, { &saveLAF, &saveButton }, { &saveAsLAF, &saveAsButton }, { &renameLAF, &renameButton }, { &deleteLAF, &deleteButton }, { &closeLAF, &closeButton }
    };

    for (const auto& [laf, button] : all)
    {
        button->setClickingTogglesState (true);
        laf->attachTo (*button);
        addAndMakeVisible (*button);
    }

    previousButton.setTitle ("Previous preset");
    nextButton.setTitle ("Next preset");
    // The arrow buttons report through buttonClicked rather than an onClick lambda.
    previousButton.addListener (this);
    nextButton.addListener (this);

    nameButton.onClick = [this]
    { nameButtonClicked(); };

    newFolderButton.setButtonText ("New Folder");
    saveButton.setButtonText ("Save");
    saveAsButton.setButtonText ("Save as");
    renameButton.setButtonText ("Rename");
    deleteButton.setButtonText ("Delete");
    closeButton.setButtonText ("Close");

    newFolderButton.onClick = [this]
    { newFolderButtonClicked(); };
    saveButton.onClick = [this]
    { saveButtonClicked(); };
    saveAsButton.onClick = [this]
    { saveAsButtonClicked(); };
    renameButton.onClick = [this]
    { renameButtonClicked(); };
    deleteButton.onClick = [this]
    { deleteButtonClicked(); };
    closeButton.onClick = [this]
    { setBrowserOpen (false); };
}

void MPresetManager::wirePanels()
{
    // Cancelling drops the pending action, so a later confirmGeneral (such as from Cmd+S) falls
    // back to overwriting the selected row.
    generalPanel.onConfirm = [this]
    { confirmGeneral(); };
    generalPanel.onCancel = [this]
    {
        generalPanel.setVisible (false);
        pendingConfirmation = nullptr;
        resized();
    };

    deletePanel.onConfirm = [this]
    {
        // Hidden first: the delete may ask a second question in this panel.
        deletePanel.setVisible (false);

        // std::exchange empties pendingDelete before the action runs, so a follow-up question the
        // action asks can store its own action without it being wiped afterwards.
        if (auto action = std::exchange (pendingDelete, nullptr))
            action();

        updateDeleteButton();
    };
    deletePanel.onCancel = [this]
    {
        deletePanel.setVisible (false);
        pendingDelete = nullptr;
        resized();
    };

    // One lambda serves both buttons: either answer closes the warning and the rename panel behind
    // it.
    renameWarningPanel.onConfirm = renameWarningPanel.onCancel = [this]
    {
        renameWarningPanel.setVisible (false);
        renamePanel.setVisible (false);
    };

    saveAsPanel.onCommit = [this] (const juce::String& text)
    { commitSaveAs (text); };
    saveAsPanel.onCancel = [this]
    {
        saveAsPanel.setVisible (false);
        // Without the custom commit, the next commit from the save-as panel goes to
        // saveAsNewPreset.
        customSaveCommit = nullptr;
        repaint();
    };

    renamePanel.onCommit = [this] (const juce::String& text)
    { commitRename (text); };
    renamePanel.onCancel = [this]
    {
        renamePanel.setVisible (false);
        resized();
    };

    // All five panels start hidden; each one is shown only through show or showWithText.
    for (auto* panel : { (juce::Component*) &generalPanel, (juce::Component*) &deletePanel,
                         (juce::Component*) &renameWarningPanel, (juce::Component*) &saveAsPanel,
                         (juce::Component*) &renamePanel })
        addChildComponent (panel);
}

//==============================================================================
void MPresetManager::setTheme (PhosphorTheme& newTheme)
{
    // The listener is swapped only when the theme object changes; the colours are reapplied on
    // every call.
    if (theme != &newTheme)
    {
        if (theme != nullptr)
            theme->removeListener (this);

        theme = &newTheme;
        theme->addListener (this);
    }

    applyThemeToChildren();
    repaint();
}

void MPresetManager::themeChanged()
{
    applyThemeToChildren();
    repaint();
}

void MPresetManager::applyThemeToChildren()
{
    // t may be null; every colour below then falls back to a fixed grey, white or black.
    const PhosphorTheme* t = theme;

    tree.setTheme (t);
    treeLookAndFeel.setTheme (t);
    treeShared->theme = t;
    list.setTheme (t);
    listModel.setTheme (t);

    for (auto* laf : { &previousLAF, &nextLAF, &nameLAF, &newFolderLAF, &saveLAF, &saveAsLAF, &renameLAF,
                       &deleteLAF, &closeLAF })
        laf->setTheme (t);

    generalPanel.setTheme (t);
    deletePanel.setTheme (t);
    renameWarningPanel.setTheme (t);
    saveAsPanel.setTheme (t);
    renamePanel.setTheme (t);

    // The thumb takes the theme colour at 0.7 and the track the theme background, for both scroll
    // bars of the tree and of the list.
    const auto thumb = LAFs::themeColour (t, 0.7f, juce::Colour (0xffd3d3d3));
    const auto track = t != nullptr ? t->getBackground() : juce::Colours::black;

    for (auto* bar : { &tree.getViewport()->getVerticalScrollBar(), &tree.getViewport()->getHorizontalScrollBar(),
                       &list.getVerticalScrollBar(), &list.getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::thumbColourId, thumb);
        bar->setColour (juce::ScrollBar::trackColourId, track);
    }

    const auto highlight = LAFs::themeColour (t, 0.85f, juce::Colours::white);
    // The selected folder gets the highlight at alpha 0x66, while the drop indicator uses it fully
    // opaque.
    tree.setColour (juce::TreeView::selectedItemBackgroundColourId, highlight.withAlpha ((juce::uint8) 0x66));
    tree.setColour (juce::TreeView::dragAndDropIndicatorColourId, highlight);

    // The typeface is set only when the theme has one; without it the two look-and-feels keep the
    // face they had.
    if (t != nullptr)
        if (auto typeface = t->getTypeface())
            for (auto* laf : { (juce::LookAndFeel*) &treeLookAndFeel, (juce::LookAndFeel*) &nameFieldLAF })
                laf->setDefaultSansSerifTypeface (typeface);

    // The text panels lay out again so the field picks up the new theme font.
    saveAsPanel.resized();
    renamePanel.resized();
}

//==============================================================================
void MPresetManager::setBrowserOpen (bool shouldBeOpen)
{
    // The previous, name and next buttons are not in this list, so the top bar stays visible while
    // the browser is closed.
    browserOpen = shouldBeOpen;

    for (auto* c : { (juce::Component*) &tree, (juce::Component*) &list, (juce::Component*) &newFolderButton,
                     (juce::Component*) &saveButton, (juce::Component*) &saveAsButton, (juce::Component*) &renameButton,
                     (juce::Component*) &deleteButton, (juce::Component*) &closeButton })
        c->setVisible (shouldBeOpen);

    // Opening or closing always hides every inline panel.
    hideInlinePanels();
    // paint draws the backdrop with this alpha: 0.7 when open, clear when closed.
    backdropAlpha = shouldBeOpen ? 0.7f : 0.0f;

    // Closed, only the bar's own buttons take the mouse; the editor beneath stays usable.
    setInterceptsMouseClicks (shouldBeOpen, true);

    repaint();
    resized();
}

void MPresetManager::hideInlinePanels()
{
    for (auto* panel : { (juce::Component*) &generalPanel, (juce::Component*) &deletePanel,
                         (juce::Component*) &renameWarningPanel, (juce::Component*) &saveAsPanel,
                         (juce::Component*) &renamePanel })
        panel->setVisible (false);
}

// Focus is taken only when the list is on screen, as it is not while the browser is closed.
void MPresetManager::focusList()
{
    if (list.isShowing())
        list.grabKeyboardFocus();
}

void MPresetManager::updateDeleteButton()
{
    deleteButton.setEnabled (storage.canDelete());
}

void MPresetManager::syncListFromStorage()
{
    list.updateContent();

    // A row below zero means the storage has nothing selected, so the list drops its selection
    // instead of keeping a stale row.
    if (const int row = storage.getSelectedRow(); row >= 0)
        list.selectRow (row, false, true);
    else
        list.deselectAllRows();

    list.repaint();
    updateDeleteButton();
}

//==============================================================================
void MPresetManager::rebuildTree (const juce::File& folderToSelect)
{
    // The openness of the old tree is saved before it is torn down, so open folders can be
    // reopened after the rebuild.
    std::unique_ptr<juce::XmlElement> openness;

    if (tree.getRootItem() != nullptr)
        openness = tree.getOpennessState (true);

    // The tree drops its root before the old items are deleted, so it never points at freed items.
    tree.setRootItem (nullptr);
    superRoot.reset();

    superRoot = std::make_unique<SuperRootItem> (treeShared);
    // The raw pointers stay valid only while superRoot lives; addSubItem gives superRoot ownership
    // of both items, favourites at index 0 and presets at index 1.
    favouritesItem = new FavoritesTreeItem (treeShared);
    presetsItem = new MTreeViewItem (storage.getRoot(), treeShared);
    superRoot->addSubItem (favouritesItem, 0);
    superRoot->addSubItem (presetsItem, 1);

    tree.setRootItem (superRoot.get());
    tree.setRootItemVisible (false);
    superRoot->setOpen (true);
    // The hidden super root is selected with deselect-others, so no folder is highlighted unless
    // folderToSelect names one.
    superRoot->setSelected (true, true);
    presetsItem->setOpen (true);

    // Folders open before the rebuild stay open.
    if (openness != nullptr)
        tree.restoreOpennessState (*openness, false);

    // An empty File means no folder is selected after the rebuild.
    if (folderToSelect != juce::File())
    {
        if (auto* item = revealFolder (folderToSelect))
        {
            item->setSelected (true, true);
            tree.scrollToKeepItemVisible (item);
        }
    }
}

// Walks from the presets item down the path relative to the root, opening each level before its
// sub-items are searched. Example: root P and folder P/A/B give segments "A" and "B": the presets
// item opens, its child named A is found and opened, then B is returned. A missing segment returns
// null but leaves the levels walked so far open.
MTreeViewItem* MPresetManager::revealFolder (const juce::File& folder)
{
    if (presetsItem == nullptr)
        return nullptr;

    const auto& root = storage.getRoot();

    // The root maps to the presets item itself; a folder outside the root gives null.
    if (folder == root)
        return presetsItem;

    if (! folder.isAChildOf (root))
        return nullptr;

    // Both slash kinds split the path, and removeEmptyStrings drops empty segments.
    auto segments = juce::StringArray::fromTokens (folder.getRelativePathFrom (root), "/\\", {});
    segments.removeEmptyStrings();

    MTreeViewItem* item = presetsItem;

    for (const auto& segment : segments)
    {
        item->setOpen (true);
        MTreeViewItem* next = nullptr;

        for (int i = 0; i < item->getNumSubItems(); ++i)
        {
            if (auto* sub = dynamic_cast<MTreeViewItem*> (item->getSubItem (i)); sub != nullptr && sub->getFolder().getFileName() == segment)
            {
                next = sub;
                break;
            }
        }

        if (next == nullptr)
            return nullptr;

        item = next;
    }

    return item;
}

// In a real folder new folders can be made; favourites mode disables that button.
void MPresetManager::folderSelected (const juce::File& folder)
{
    storage.setDirectory (folder);
    newFolderButton.setEnabled (true);
    list.deselectAllRows();
    updateDeleteButton();
    repaint();
}

void MPresetManager::favouritesSelected()
{
    storage.showFavourites();
    newFolderButton.setEnabled (false);
    list.deselectAllRows();
    updateDeleteButton();
    repaint();
}

void MPresetManager::folderChangedByDrop (const juce::File& folder)
{
    // The drop is still being delivered by one of the tree's items: the tree is rebuilt once it
    // has returned, and only if the browser still exists then.
    juce::Component::SafePointer<MPresetManager> safeThis (this);

    juce::MessageManager::callAsync ([safeThis, folder]
                                     {
        if (auto* manager = safeThis.getComponent())
        {
            manager->rebuildTree (folder);

            // The folder that took the drop is opened as well as selected, so its new content
            // shows.
            if (auto* item = manager->revealFolder (folder))
                item->setOpen (true);
        } });
}

//==============================================================================
void MPresetManager::loadSelectedRow()
{
    // An empty File means no row is selected, and nothing is loaded.
    const auto file = storage.getSelectedFile();

    if (file == juce::File())
        return;

    loadPresetFile (file);
    list.scrollToEnsureRowIsOnscreen (storage.getSelectedRow());
    updateDeleteButton();
}

bool MPresetManager::listKeyPressed (const juce::KeyPress& key)
{
    // Keys with any modifier are left to others, so shortcuts pass through the list.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();

    // Return only closes the browser; the preset under the selection was already loaded by a click
    // or arrow key.
    if (code == juce::KeyPress::returnKey)
    {
        setBrowserOpen (false);
        return true;
    }

    // Left moves focus back to the tree and clears the storage's row selection.
    if (code == juce::KeyPress::leftKey)
    {
        if (tree.isShowing())
            tree.grabKeyboardFocus();

        storage.selectRow (-1);
        updateDeleteButton();
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        // With no rows the arrow is consumed without any change.
        const int rows = storage.getRows().size();

        if (rows > 0)
        {
            // No selection goes to row 0; otherwise the move clamps at both ends. With 3 rows and
            // row 2 selected, down stays at 2 and that preset is loaded again.
            const int current = storage.getSelectedRow();
            const int next = current < 0                     ? 0
                             : code == juce::KeyPress::upKey ? juce::jmax (0, current - 1)
                                                             : juce::jmin (current + 1, rows - 1);
            storage.selectRow (next);
            loadSelectedRow();
        }

        return true;
    }

    return false;
}

bool MPresetManager::treeKeyPressed (const juce::KeyPress& key)
{
    // Before the first rebuild there is no root and every key is left to the tree.
    if (tree.getRootItem() == nullptr || key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();

    // Selection and scrolling keys go to the tree's own navigate.
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey || code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
        return tree.navigate (key);

    // Right loads the selected row, or row 0 when none is selected, then moves focus to the list
    // even when the list is empty.
    if (code == juce::KeyPress::rightKey)
    {
        if (! storage.getRows().isEmpty())
        {
            storage.selectRow (juce::jmax (0, storage.getSelectedRow()));
            loadSelectedRow();
        }

        focusList();
        return true;
    }

    return false;
}

bool MPresetManager::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Cmd+S runs any pending general question; with none pending, confirmGeneral overwrites the
    // selected row through the storage.
    if (key.getModifiers().isCommandDown() && (code == 's' || code == 'S'))
    {
        confirmGeneral();
        return true;
    }

    return false;
}

//==============================================================================
void MPresetManager::buttonClicked (juce::Button* button)
{
    // Other buttons reach this listener only if added to it, and only the two arrows are.
    if (button == &previousButton)
        stepPreset (-1);
    else if (button == &nextButton)
        stepPreset (1);
}

void MPresetManager::clearModifiedMark()
{
    // The storage re-arms the detection one second from now; the first arming of this browser
    // must not come earlier.
    stopTimer (rearmTimerId);
    storage.clearModifiedMark();
    // Only the dot's corner of the name button is repainted.
    repaint (getModifiedDotArea());
}

// A failed load leaves the modified mark as it was.
bool MPresetManager::loadPresetFile (const juce::File& file)
{
    if (! storage.loadPresetFile (file))
        return false;

    clearModifiedMark();
    return true;
}

void MPresetManager::stepPreset (int delta)
{
    // Questions raised while stepping appear in the general panel.
    questionPanel = &generalPanel;
    // The name is synced first, so the step starts from the preset the state holds.
    storage.syncPresetNameFromState();
    const auto before = storage.getCurrentPresetFile();
    storage.stepPreset (delta);

    // The mark is cleared only when the step actually changed the preset file.
    if (storage.getCurrentPresetFile() != before)
        clearModifiedMark();

    resized();
}

// Before toggling the browser, the current preset's folder is revealed in the tree and the preset
// selected in the list, but only when it lies inside the presets root and still exists.
void MPresetManager::nameButtonClicked()
{
    storage.syncPresetNameFromState();
    const auto current = storage.getCurrentPresetFile();
    const auto& root = storage.getRoot();

    if (current != juce::File() && FileSafety::isInsideOrSame (current, root))
    {
        const auto folder = current.isDirectory() ? current : current.getParentDirectory();

        if (current.isDirectory() || current.existsAsFile())
        {
            if (auto* item = revealFolder (folder))
            {
                // setSelected on an item already selected does not report a new selection, so the
                // folder is listed directly instead.
                if (item->isSelected())
                    folderSelected (folder);
                else
                    item->setSelected (true, true);

                tree.scrollToKeepItemVisible (item);
            }

            if (current.existsAsFile() && storage.selectFile (current))
                list.scrollToEnsureRowIsOnscreen (storage.getSelectedRow());
        }
    }

    // The same button opens a closed browser and closes an open one; the reveal above runs in both
    // cases.
    setBrowserOpen (! browserOpen);
    updateDeleteButton();

    if (browserOpen)
        focusList();
}

void MPresetManager::saveButtonClicked()
{
    // A question left over from an earlier action is dropped before this save.
    pendingConfirmation = nullptr;
    questionPanel = &generalPanel;

    // With a row selected the storage asks whether to overwrite it.
    if (storage.getSelectedRow() >= 0)
    {
        // Asks in the general panel; a row whose file has gone does nothing.
        storage.requestOverwriteSelected();
        return;
    }

    const auto name = leafName (processor);

    // With no row but a preset name and a real folder listed, the save-as panel opens with that
    // name and its commit goes through commitFolderSaveWithConfirm instead of saveAsNewPreset.
    if (name.isNotEmpty() && ! storage.isFavouritesMode() && storage.getListedFolder().isDirectory())
    {
        customSaveCommit = [this] (const juce::String& text)
        { storage.commitFolderSaveWithConfirm (text); };
        hideInlinePanels();
        saveAsPanel.showWithText (name);
        return;
    }

    showNotice ("Pick a preset to save!");
}

void MPresetManager::saveAsButtonClicked()
{
    // A plain save-as never uses the folder commit set by the save button.
    customSaveCommit = nullptr;

    // Pressing save-as while its panel is open closes the panel.
    if (saveAsPanel.isVisible())
    {
        saveAsPanel.setVisible (false);
        resized();
        return;
    }

    auto name = leafName (processor);

    // An empty stored name gives "New Preset" as the offered text.
    if (name.isEmpty())
        name = "New Preset";

    hideInlinePanels();
    saveAsPanel.showWithText (name);
}

void MPresetManager::commitSaveAs (const juce::String& text)
{
    questionPanel = &generalPanel;

    // The custom commit is taken and emptied in one step, so it runs at most once.
    if (auto commit = std::exchange (customSaveCommit, nullptr))
        commit (text);
    else
        storage.saveAsNewPreset (text);
}

void MPresetManager::renameButtonClicked()
{
    beginRename();
}

void MPresetManager::beginRename()
{
    // Questions raised by a rename appear in the rename warning panel.
    questionPanel = &renameWarningPanel;
    const auto text = storage.beginRename();

    // An empty text from the storage means there is nothing to rename; an open rename panel is
    // left as it is.
    if (text.isEmpty() || renamePanel.isVisible())
        return;

    hideInlinePanels();
    renamePanel.showWithText (text);
}

void MPresetManager::commitRename (const juce::String& typedText)
{
    // A selected row means a preset is being renamed; no row means a folder.
    const bool preset = storage.getSelectedRow() >= 0;

    // A name that sanitises to nothing is refused with an alert before the storage is asked.
    if (PresetNames::sanitise (typedText).isEmpty())
    {
        feedback->showFailure (preset ? "Rename Preset" : "Rename Folder", "Please enter a name.");
        return;
    }

    // The panel stays open when the rename failed, so the name can be corrected.
    const int failuresBefore = feedback->failureCount();
    storage.rename (typedText);

    if (feedback->failureCount() == failuresBefore)
        renamePanel.setVisible (false);

    updateDeleteButton();
    resized();
}

void MPresetManager::deleteButtonClicked()
{
    questionPanel = &deletePanel;
    storage.requestDelete();
}

void MPresetManager::newFolderButtonClicked()
{
    // No folder can be made in favourites mode, and an empty File back from the storage means
    // creation failed.
    if (storage.isFavouritesMode())
        return;

    if (storage.createNewFolder() == juce::File())
        return;

    // The rename panel is hidden first because beginRename does nothing while it is visible, so
    // the new folder's name can be edited at once.
    renamePanel.setVisible (false);
    beginRename();
    updateDeleteButton();
}

void MPresetManager::confirmGeneral()
{
    // With no pending action the confirm overwrites the selected row.
    generalPanel.setVisible (false);

    if (auto action = std::exchange (pendingConfirmation, nullptr))
        action();
    else
        storage.overwriteSelected();
}

void MPresetManager::showNotice (const juce::String& message)
{
    // A notice replaces any open panel and shows in questionPanel with only the confirm button.
    hideInlinePanels();
    questionPanel->show (message, true);
}

void MPresetManager::askToConfirm (const juce::String& question, std::function<void()> onConfirm)
{
    hideInlinePanels();

    // The delete panel takes questions only when a delete asked them; any other questionPanel, the
    // rename warning panel included, asks in the general panel.
    if (questionPanel == &deletePanel)
    {
        pendingDelete = std::move (onConfirm);
        deletePanel.show (question, false);
    }
    else
    {
        pendingConfirmation = std::move (onConfirm);
        generalPanel.show (question, false);
    }
}

//==============================================================================
bool MPresetManager::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails& details,
                                                           juce::StringArray& files, bool& canMoveFiles)
{
    // Files are never offered for moving, only for copying.
    canMoveFiles = false;

    // Only a description whose kind is "files" is accepted; each path must be absolute and name an
    // existing file, and the drag goes external only if at least one passes.
    if (details.description.getProperty ("kind", {}).toString() != "files")
        return false;

    if (const auto* paths = details.description.getProperty ("paths", {}).getArray())
        for (const auto& path : *paths)
            if (juce::File::isAbsolutePath (path.toString()) && juce::File (path.toString()).existsAsFile())
                files.add (path.toString());

    return ! files.isEmpty();
}

//==============================================================================
void MPresetManager::timerCallback (int timerID)
{
    if (timerID == dotTimerId)
    {
        repaint (getModifiedDotArea());
    }
    else if (timerID == rearmTimerId)
    {
        // The rearm timer is one-shot: it stops itself and starts the processor's preset timer at
        // one second.
        stopTimer (rearmTimerId);
        processor.startTimer (PluginProcessor::presetTimerId, 1000);
    }
}

juce::Rectangle<int> MPresetManager::getModifiedDotArea() const
{
    const int b = nameButton.getHeight();
    // The dot's side is the button height divided by 2.5; a 22-pixel bar gives 8.8, truncated to
    // 8.
    const int side = (int) ((float) b / 2.5f);
    return { nameButton.getX(), nameButton.getY(), side, side };
}

void MPresetManager::paint (juce::Graphics& g)
{
    // The backdrop starts at a tenth of the height and covers the rest.
    const int top = (int) (0.1f * (float) getHeight());
    g.setColour (juce::Colours::black.withAlpha (backdropAlpha));
    g.fillRect (0, top, getWidth(), getHeight() - top);
}

void MPresetManager::paintOverChildren (juce::Graphics& g)
{
    const float b = (float) nameButton.getHeight();

    // The frame shows only while the browser is open, since closeButton is visible only then.
    if (closeButton.isVisible())
    {
        const auto outline = theme != nullptr ? theme->getColour (0.7f).withAlpha ((juce::uint8) 0xb2)
                                              : juce::Colour (0xffd3d3d3);
        g.setColour (outline);
        // The bottom edge lies outside the component: the button row closes the frame.
        g.drawRect (juce::Rectangle<float> (0.0f, b, (float) getWidth(), (float) getHeight()), 1.0f);
    }

    // The dot is drawn whenever the processor's flag is nonzero, browser open or closed.
    if (processor.presetModified.load() != 0)
    {
        g.setColour (LAFs::themeColour (theme, 0.7f, juce::Colour (0xffd3d3d3)));
        g.fillEllipse ((float) nameButton.getX(), (float) nameButton.getY(), b / 2.5f, b / 2.5f);
    }
}

void MPresetManager::resized()
{
    // Everything scales from a 390 by 265 layout. At 390 by 265, b is 22, the arrows are 15 wide
    // at x 85 and 235, the name is 135 wide at x 100, the tree and list start at y 26 and are 210
    // high, and the bottom row starts at y 243.
    const float W = (float) getWidth(), H = (float) getHeight();
    const int b = (int) (22.0f * H / 265.0f);

    previousButton.setBounds ((int) (85.0f * W / 390.0f), 0, (int) (15.0f * W / 390.0f), b);
    nameButton.setBounds ((int) (100.0f * W / 390.0f), 0, (int) (135.0f * W / 390.0f), b);
    nextButton.setBounds ((int) (235.0f * W / 390.0f), 0, (int) (15.0f * W / 390.0f), b);

    // The five panels share one area: 80% of the width and 40% of the height, starting at 10%
    // across and 30% down.
    const juce::Rectangle<int> panelArea ((int) (0.1f * W), (int) (0.3f * H), (int) (0.8f * W), (int) (0.4f * H));

    for (auto* panel : { (juce::Component*) &generalPanel, (juce::Component*) &deletePanel,
                         (juce::Component*) &renameWarningPanel, (juce::Component*) &saveAsPanel,
                         (juce::Component*) &renamePanel })
        panel->setBounds (panelArea);

    const int treeTop = (int) (1.2f * (float) b);
    const int treeHeight = (int) (H - 2.5f * (float) b);
    tree.setBounds (0, treeTop, (int) (0.4f * W), treeHeight);
    list.setBounds ((int) (0.4f * W), treeTop, (int) (0.6f * W), treeHeight);

    juce::ToggleButton* bottom[] = { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton };

    // Six buttons split the width equally along the bottom b pixels.
    for (int k = 0; k < 6; ++k)
        bottom[k]->setBounds ((int) ((float) k * W / 6.0f), (int) (H - (float) b), (int) (W / 6.0f), b);

    const std::pair<LAFs::ButtonLAF*, juce::ToggleButton*> all[] = {
        { &previousLAF, &previousButton }, { &nextLAF, &nextButton }, { &nameLAF, &nameButton }, { &newFolderLAF, &newFolderButton }, { &saveLAF, &saveButton }, { &saveAsLAF, &saveAsButton }, { &renameLAF, &renameButton }, { &deleteLAF, &deleteButton }, { &closeLAF, &closeButton }
    };

    for (const auto& [laf, button] : all)
        laf->setButtonSize ((float) button->getWidth(), (float) button->getHeight());

    const int indent = (int) (0.03f * W);

    if (tree.getIndentSize() != indent)
        tree.setIndentSize (indent);

    // Item height follows 6% of the height, never below 1; treeHasChanged makes the items take it
    // up.
    treeShared->itemHeight = juce::jmax (1, (int) (0.06f * H));

    if (auto* root = tree.getRootItem())
        root->treeHasChanged();

    const int rowHeight = juce::jmax (1, (int) (0.06f * H));
    list.setRowHeight (rowHeight);
    list.getViewport()->setSingleStepSizes (20, rowHeight);
    list.updateContent();
}

//==============================================================================
MPresetManager::WarningInlinePanel::WarningInlinePanel()
{
    addConfirmAndCancel (*this, confirmLAF, confirmButton, cancelLAF, cancelButton);

    confirmButton.onClick = [this]
    { if (onConfirm) onConfirm(); };
    cancelButton.onClick = [this]
    { if (onCancel) onCancel(); };
}

void MPresetManager::WarningInlinePanel::setTheme (const PhosphorTheme* newTheme)
{
    theme = newTheme;
    confirmLAF.setTheme (newTheme);
    cancelLAF.setTheme (newTheme);
    repaint();
}

// resized runs before the panel shows, so the buttons match the message-only choice.
void MPresetManager::WarningInlinePanel::show (const juce::String& text, bool onlyMessage)
{
    message = text;
    messageOnly = onlyMessage;
    resized();
    setVisible (true);
    toFront (false);
    repaint();
}

void MPresetManager::WarningInlinePanel::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // A plain notice shows only confirm, centred from 40% to 60% of the width; a question puts
    // cancel at 30% and confirm at 50%.
    cancelButton.setVisible (! messageOnly);

    if (messageOnly)
    {
        confirmButton.setBounds ((int) (0.4f * w), (int) (0.7f * h), (int) (0.2f * w), (int) (0.25f * h));
    }
    else
    {
        cancelButton.setBounds ((int) (0.3f * w), (int) (0.7f * h), (int) (0.2f * w), (int) (0.25f * h));
        confirmButton.setBounds ((int) (0.5f * w), (int) (0.7f * h), (int) (0.2f * w), (int) (0.25f * h));
    }

    for (auto [laf, button] : { std::make_pair (&confirmLAF, &confirmButton), std::make_pair (&cancelLAF, &cancelButton) })
        laf->setButtonSize ((float) button->getWidth(), (float) button->getHeight());
}

void MPresetManager::WarningInlinePanel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // A translucent grey is laid over solid black, so content behind never shows through.
    g.fillAll (juce::Colours::black);
    g.fillAll (juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x4c));

    g.setColour (juce::Colours::white);
    g.setFont (LAFs::themeFont (theme, 0.18f * h));
    // The message fills a band from 30% to 50% of the height, using at most two lines.
    g.drawFittedText (message, juce::Rectangle<int> (0, (int) (0.3f * h), (int) w, (int) (0.2f * h)),
                      juce::Justification::centred, 2);

    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
MPresetManager::TreeEditorLAF::TreeEditorLAF()
{
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
}

MPresetManager::SaveAsInlinePanel::SaveAsInlinePanel (TreeEditorLAF& fieldLookAndFeel)
{
    field.setLookAndFeel (&fieldLookAndFeel);
    field.setTextToShowWhenEmpty ("Preset name", juce::Colour (0xff808080));
    field.setMultiLine (false);
    field.setReturnKeyStartsNewLine (false);
    // Return and Escape in the field do the same as the confirm and cancel buttons.
    field.onReturnKey = [this]
    { if (onCommit) onCommit (field.getText()); };
    field.onEscapeKey = [this]
    { if (onCancel) onCancel(); };
    addAndMakeVisible (field);

    addConfirmAndCancel (*this, confirmLAF, confirmButton, cancelLAF, cancelButton);

    confirmButton.onClick = [this]
    { if (onCommit) onCommit (field.getText()); };
    cancelButton.onClick = [this]
    { if (onCancel) onCancel(); };
}

void MPresetManager::SaveAsInlinePanel::setTheme (const PhosphorTheme* newTheme)
{
    theme = newTheme;
    confirmLAF.setTheme (newTheme);
    cancelLAF.setTheme (newTheme);
    resized();
    repaint();
}

// The text is set without a change notification and fully selected, so typing replaces it.
void MPresetManager::SaveAsInlinePanel::showWithText (const juce::String& text)
{
    field.setText (text, false);
    setVisible (true);
    toFront (false);
    field.selectAll();

    if (field.isShowing())
        field.grabKeyboardFocus();
}

void MPresetManager::SaveAsInlinePanel::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The field's font is 15% of the panel height and is applied to text already typed as well.
    const auto font = LAFs::themeFont (theme, 0.15f * h);

    field.setFont (font);
    field.applyFontToAllText (font);
    field.setBounds ((int) (0.2f * w), (int) (0.2f * h), (int) (0.6f * w), (int) (0.2f * h));
    cancelButton.setBounds ((int) (0.3f * w), (int) (0.7f * h), (int) (0.2f * w), (int) (0.25f * h));
    confirmButton.setBounds ((int) (0.5f * w), (int) (0.7f * h), (int) (0.2f * w), (int) (0.25f * h));

    for (auto [laf, button] : { std::make_pair (&confirmLAF, &confirmButton), std::make_pair (&cancelLAF, &cancelButton) })
        laf->setButtonSize ((float) button->getWidth(), (float) button->getHeight());
}

void MPresetManager::SaveAsInlinePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.fillAll (juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x4c));
    g.setColour (juce::Colour (0xffd3d3d3));
    g.drawRect (getLocalBounds(), 1);
}
