#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "ButtonLAF.h"
#include "MListBox.h"
#include "MTreeView.h"
#include "PresetFavourites.h"
#include "PresetFeedback.h"
#include "PresetStorage.h"
#include "gui/PhosphorTheme.h"

class PluginProcessor;

/** The preset browser of the editor. Closed, it is a slim bar with the current preset's name
    between a previous and a next arrow, and a dot when the preset has been changed since it was
    loaded or saved. Clicking the name opens the browser over the editor: the folder tree on the
    left, the presets of the selected folder (or the favourites) on the right, and the buttons
    "New Folder", "Save", "Save as", "Rename", "Delete" and "Close". Questions, notices and name
    entry appear in small panels inside the browser; file-system failures in the alert box.

    Every file operation goes through the preset storage, which this panel only presents. */
class MPresetManager : public juce::Component,
                       public juce::DragAndDropContainer,
                       public juce::Button::Listener,
                       private juce::MultiTimer,
                       private PhosphorTheme::Listener
{
public:
    /** The library at its usual place and the user's favourites. */
    explicit MPresetManager (PluginProcessor& processor);

    /** The library below another root and favourites in another settings file (tests, tools). */
    MPresetManager (PluginProcessor& processor, const juce::File& presetsRoot, const juce::File& settingsFile);

    ~MPresetManager() override;

    /** The editor's theme; called again after every change of theme. */
    void setTheme (PhosphorTheme& theme);

    void setBrowserOpen (bool shouldBeOpen);
    bool isBrowserOpen() const noexcept { return browserOpen; }

    /** Brings the shown name in line with the state (after a host restored one). */
    void syncPresetNameFromState() { storage.syncPresetNameFromState(); }

    /** Loads a preset and clears the modified mark at once (the restore itself changes every
        parameter, which must not count as a modification). */
    bool loadPresetFile (const juce::File& file);

    /** Clears the modified mark and re-arms its detection one second later. */
    void clearModifiedMark();

    /** Set when a load or save rewrote the state; the editor takes it when it paints, writes its
        size into the state and clears the modified mark. */
    bool takeStateRewritten() noexcept { return storage.takeStateRewritten(); }

    /** Rebuilds the folder tree from disk, keeping which folders are open, and reveals and selects
        the folder (none when invalid). */
    void rebuildTree (const juce::File& folderToSelect);

    PresetStorage& getStorage() noexcept { return storage; }
    const juce::File& getPresetsRoot() const noexcept { return storage.getRoot(); }
    juce::File getCurrentPresetFile() const { return storage.getCurrentPresetFile(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button*) override;

    /** Presets dragged out of the list to another application are offered as copies of the files;
        folders of the tree stay inside. */
    bool shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                               juce::StringArray& files, bool& canMoveFiles) override;

    //==============================================================================
    /** One of the browser's inline question and message panels. */
    class WarningInlinePanel : public juce::Component
    {
    public:
        WarningInlinePanel();

        void setTheme (const PhosphorTheme* newTheme);
        /** A question with ✘ and ✔ (messageOnly false), or a notice with ✔ alone. */
        void show (const juce::String& text, bool messageOnly);
        const juce::String& getMessage() const noexcept { return message; }
        bool isMessageOnly() const noexcept { return messageOnly; }

        std::function<void()> onConfirm, onCancel;

        void paint (juce::Graphics&) override;
        void resized() override;

        LAFs::ButtonLAF confirmLAF, cancelLAF;
        juce::ToggleButton confirmButton, cancelButton;

    private:
        const PhosphorTheme* theme = nullptr;
        juce::String message;
        bool messageOnly = false;
    };

    /** Text fields of the name panels: a dark, see-through background. */
    class TreeEditorLAF : public juce::LookAndFeel_V4
    {
    public:
        TreeEditorLAF();
    };

    /** A name entry panel (save as, rename): a text field with ✘ and ✔. */
    class SaveAsInlinePanel : public juce::Component
    {
    public:
        explicit SaveAsInlinePanel (TreeEditorLAF& fieldLookAndFeel);

        void setTheme (const PhosphorTheme* newTheme);
        /** Shows the panel with the text in the field, all selected, and the field focused. */
        void showWithText (const juce::String& text);

        std::function<void (const juce::String&)> onCommit;
        std::function<void()> onCancel;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::TextEditor field;
        LAFs::ButtonLAF confirmLAF, cancelLAF;
        juce::ToggleButton confirmButton, cancelButton;

    private:
        const PhosphorTheme* theme = nullptr;
    };

    //==============================================================================
    // The controls, open to the editor's tests and to accessibility.
    juce::ToggleButton& getNameButton() noexcept { return nameButton; }
    juce::ToggleButton& getPreviousButton() noexcept { return previousButton; }
    juce::ToggleButton& getNextButton() noexcept { return nextButton; }
    juce::ToggleButton& getNewFolderButton() noexcept { return newFolderButton; }
    juce::ToggleButton& getSaveButton() noexcept { return saveButton; }
    juce::ToggleButton& getSaveAsButton() noexcept { return saveAsButton; }
    juce::ToggleButton& getRenameButton() noexcept { return renameButton; }
    juce::ToggleButton& getDeleteButton() noexcept { return deleteButton; }
    juce::ToggleButton& getCloseButton() noexcept { return closeButton; }
    MTreeView& getTree() noexcept { return tree; }
    MListBox& getList() noexcept { return list; }
    WarningInlinePanel& getGeneralPanel() noexcept { return generalPanel; }
    WarningInlinePanel& getDeletePanel() noexcept { return deletePanel; }
    WarningInlinePanel& getRenameWarningPanel() noexcept { return renameWarningPanel; }
    SaveAsInlinePanel& getSaveAsPanel() noexcept { return saveAsPanel; }
    SaveAsInlinePanel& getRenamePanel() noexcept { return renamePanel; }

    /** The tree item of a folder, revealed (its parents opened); null when it is not in the tree. */
    MTreeViewItem* revealFolder (const juce::File& folder);
    FavoritesTreeItem* getFavouritesItem() noexcept { return favouritesItem; }
    MTreeViewItem* getPresetsItem() noexcept { return presetsItem; }

    /** The area of the modified dot. */
    juce::Rectangle<int> getModifiedDotArea() const;

    static constexpr int dotTimerId = 0;
    static constexpr int rearmTimerId = 3;

private:
    class Feedback;

    void initialise();
    void timerCallback (int timerID) override;
    void themeChanged() override;
    void applyThemeToChildren();

    void wireStorage();
    void wireList();
    void wireTree();
    void wireButtons();
    void wirePanels();

    void syncListFromStorage();
    void updateDeleteButton();
    void hideInlinePanels();
    void focusList();

    void nameButtonClicked();
    void saveButtonClicked();
    void saveAsButtonClicked();
    void renameButtonClicked();
    void deleteButtonClicked();
    void newFolderButtonClicked();
    void beginRename();
    void commitRename (const juce::String& typedText);
    void commitSaveAs (const juce::String& typedText);
    void confirmGeneral();
    void stepPreset (int delta);

    void folderSelected (const juce::File& folder);
    void favouritesSelected();
    void folderChangedByDrop (const juce::File& folder);
    void loadSelectedRow();
    bool listKeyPressed (const juce::KeyPress&);
    bool treeKeyPressed (const juce::KeyPress&);

    void showNotice (const juce::String& message);
    void askToConfirm (const juce::String& question, std::function<void()> onConfirm);

    PluginProcessor& processor;
    PhosphorTheme* theme = nullptr;

    std::unique_ptr<Feedback> feedback;
    PresetFavourites favourites;
    PresetStorage storage;

    LookAndFeel_MTree treeLookAndFeel;
    MTreeView tree;
    std::shared_ptr<MTreeViewItem::Shared> treeShared;
    std::unique_ptr<SuperRootItem> superRoot;
    MTreeViewItem* presetsItem = nullptr;
    FavoritesTreeItem* favouritesItem = nullptr;

    MListBoxModel listModel;
    MListBox list;

    LAFs::ButtonLAF previousLAF { LAFs::ButtonLAF::chevronLeft }, nextLAF { LAFs::ButtonLAF::chevronRight }, nameLAF;
    LAFs::ButtonLAF newFolderLAF, saveLAF, saveAsLAF, renameLAF, deleteLAF, closeLAF;
    juce::ToggleButton previousButton, nextButton, nameButton;
    juce::ToggleButton newFolderButton, saveButton, saveAsButton, renameButton, deleteButton, closeButton;

    TreeEditorLAF nameFieldLAF;
    WarningInlinePanel generalPanel, deletePanel, renameWarningPanel;
    SaveAsInlinePanel saveAsPanel { nameFieldLAF }, renamePanel { nameFieldLAF };

    /** Which warning panel the storage's next question or notice goes to. */
    WarningInlinePanel* questionPanel = &generalPanel;
    std::function<void()> pendingConfirmation, pendingDelete;
    std::function<void (const juce::String&)> customSaveCommit;

    bool browserOpen = false;
    float backdropAlpha = 0.0f;
    bool syncingList = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPresetManager)
};
