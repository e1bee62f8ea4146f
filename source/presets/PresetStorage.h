#pragma once

#include <juce_events/juce_events.h>

#include <functional>

#include "PresetFavourites.h"
#include "PresetFeedback.h"

class PluginProcessor;

/** The preset library of one plug-in instance, without any GUI: the current preset and its name,
    the modified mark, the list the browser shows (a folder or the favourites) with its selection,
    and every file operation of the browser with its rules and messages. The browser panel and
    its folder tree are views of this object: they call its operations and follow its callbacks.

    Failures go to the PresetReporter, questions to the PresetConfirmation. Nothing here throws,
    and no operation loses a preset: writes go to a temporary sibling first, moves and copies never
    replace an existing file, renames compare the identity of files (not their names), a preset
    that cannot be read changes nothing, and names from a state made elsewhere act only inside the
    presets root. Everything runs on the message thread. */
class PresetStorage
{
public:
    PresetStorage (PluginProcessor& processor, const juce::File& presetsRoot, PresetFavourites& favourites,
                   PresetReporter& reporter, PresetConfirmation& confirmation);
    ~PresetStorage();

    const juce::File& getRoot() const noexcept { return root; }
    PresetFavourites& getFavourites() noexcept { return favourites; }

    //==============================================================================
    // The current preset.

    /** The file of the current preset (invalid when the state names none inside the root). */
    const juce::File& getCurrentPresetFile() const noexcept { return currentPresetFile; }
    const juce::String& getDisplayedName() const noexcept { return displayedName; }

    /** Applies a preset file. A file that cannot be read, or holds no readable state, is reported
        ("Load Preset") and changes nothing. Returns whether the preset was applied. */
    bool loadPresetFile (const juce::File& file);

    /** Writes the state into the file, naming itself and carrying no modified mark; only once the
        file is on disk do the name and the mark change. Reports "Error whilst saving". */
    bool savePresetToFile (const juce::File& file);

    /** The Save button with no preset selected: saves into the listed folder, asking before it
        overwrites a preset of that name. */
    void commitFolderSaveWithConfirm (const juce::String& typedName);

    /** The save-as panel: saves into the listed folder as a new file, "name (2)" when taken. */
    bool saveAsNewPreset (const juce::String& typedName);

    /** The Save button with a selected row: asks, then saves over the selected preset. Returns
        false when no existing preset is selected. */
    bool requestOverwriteSelected();

    /** Command-S: saves over the selected preset at once. */
    bool overwriteSelected();

    void storePresetName (const juce::File& file);
    void clearModifiedMark();
    void syncPresetNameFromState();

    /** Set by storePresetName; the editor takes it when it paints (and then writes its size and
        clears the modified mark). */
    bool takeStateRewritten() noexcept { return std::exchange (stateRewritten, false); }

    /** Loads the neighbour of the current preset in its folder (+1 next, -1 previous). */
    void stepPreset (int delta);

    //==============================================================================
    // The list.

    void setDirectory (const juce::File& folder);
    void showFavourites();
    bool isFavouritesMode() const noexcept { return favouritesMode; }
    const juce::File& getListedFolder() const noexcept { return listedFolder; }
    const juce::Array<juce::File>& getRows() const noexcept { return rows; }

    void selectRow (int row);   ///< -1 clears the selection
    bool selectFile (const juce::File& file);   ///< exact path; false (and no selection) when not listed
    int getSelectedRow() const noexcept { return selectedRow; }
    juce::File getSelectedFile() const;

    /** Delete is possible: a row is selected, or a folder other than the root is listed. */
    bool canDelete() const;

    /** The star of a row: adds or removes the favourite (the settings file is re-read first). */
    void toggleFavourite (const juce::File& file);

    //==============================================================================
    // Rename, new folder, delete.

    /** What the rename panel starts with: the selected preset's name, else the listed folder's
        name; empty when there is nothing to rename. A selected Default preset gives the notice
        "Cannot rename the Default Preset!" and an empty text. */
    juce::String beginRename();

    /** Commits the rename panel: the selected preset, else the listed folder. */
    void rename (const juce::String& typedName);

    /** Creates "New Folder" (or "New Folder (n)") in the listed folder and lists it; the new folder,
        or an invalid file when it could not be created. */
    juce::File createNewFolder();

    /** The Delete button: a notice for a Default preset, else a question; confirming moves the
        selected preset or the listed folder to the trash. When the trash cannot take it, a second
        question offers to delete it permanently. */
    void requestDelete();

    //==============================================================================
    // Drag and drop onto a folder of the tree.

    bool isInterestedInDragSource (const juce::var& description, const juce::File& target) const;
    void itemDropped (const juce::var& description, const juce::File& target, bool copy);

    bool isInterestedInFileDrag (const juce::StringArray& paths, const juce::File& target) const;
    void filesDropped (const juce::StringArray& paths, const juce::File& target);

    //==============================================================================
    /** The list's rows or selection changed. */
    std::function<void()> onListChanged;
    /** The tree must be rebuilt, selecting this folder (possibly invalid). */
    std::function<void (const juce::File&)> onTreeRebuild;
    /** A tree item's content changed (after a drop onto it). */
    std::function<void (const juce::File&)> onFolderChanged;
    /** The displayed name changed. */
    std::function<void (const juce::String&)> onNameChanged;
    /** A save succeeded: the browser collapses. */
    std::function<void()> onSaved;

private:
    class RearmTimer;

    bool writeStateTo (const juce::File& file, bool replaceExisting);
    void relist();
    void deleteSelectedPreset (const juce::File& file);
    void deleteListedFolder (const juce::File& folder);
    void afterPresetDeleted (const juce::File& file);
    void afterFolderDeleted (const juce::File& folder);
    void renamePreset (const juce::File& file, const juce::String& typedName);
    void renameFolder (const juce::File& folder, const juce::String& typedName);
    bool isInsideRoot (const juce::File& file) const;
    void showName (const juce::String& name);
    void notify (const std::function<void()>& f)
    {
        if (f)
            f();
    }

    PluginProcessor& processor;
    juce::File root;
    PresetFavourites& favourites;
    PresetReporter& reporter;
    PresetConfirmation& confirmation;
    std::unique_ptr<RearmTimer> rearmTimer;

    juce::File currentPresetFile;
    juce::String displayedName;
    bool stateRewritten = false;

    bool favouritesMode = false;
    juce::File listedFolder;
    juce::Array<juce::File> rows;
    int selectedRow = -1;
};
