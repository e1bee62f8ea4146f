/*
 * Manages the preset library for one processor: listing a folder or the favourites, selecting a
 * row, and loading, saving, renaming, deleting, moving and importing presets and folders below the
 * presets root. The list state (listedFolder, rows, selectedRow, favouritesMode) is replaced by
 * setDirectory or showFavourites and kept across refreshes by relist, which reselects by path;
 * callbacks such as onListChanged, onNameChanged and onTreeRebuild tell the editor what changed.
 * Loads and saves go through PresetFile and PluginState and end in storePresetName, which writes
 * the stored name into the processor's state and sets currentPresetFile. Destructive actions ask
 * through the confirmation object, and each answer's callback checks its conditions again, as
 * files or the selection may have changed while the question was open.
 */
#include "PresetStorage.h"

#include "FileSafety.h"
#include "PresetFile.h"
#include "PresetLibrary.h"
#include "PresetNames.h"
#include "PresetTrash.h"
#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"
#include "engine/PluginState.h"

namespace
{
// How long the processor's preset timer stays stopped after the modified mark is cleared, and also
// the interval it is restarted with.
constexpr int rearmDelayMs = 1000;

juce::File presetFileNamed (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + PresetFile::extension);
}

/** Sets an EXTRA entry of an XML state: every matching element, or a new one at the end, as the
    processor's setExtraProperty does on the tree. */
void setExtra (juce::XmlElement& xml, const juce::String& id, const juce::var& value)
{
    // Every EXTRA element with this id is updated, not just the first, so a duplicate cannot keep
    // an old value; only when none matches is one appended.
    bool found = false;

    for (auto* child : xml.getChildWithTagNameIterator ("EXTRA"))
    {
        if (child->getStringAttribute ("id") == id)
        {
            // The value is written as text, so 0 becomes "0".
            child->setAttribute ("value", value.toString());
            found = true;
        }
    }

    if (! found)
    {
        auto* child = xml.createNewChildElement ("EXTRA");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value.toString());
    }
}
}   // namespace

//==============================================================================
class PresetStorage::RearmTimer : public juce::Timer
{
public:
    explicit RearmTimer (PluginProcessor& p) :
        processor (p)
    {
    }

    // Fires once: it stops itself, then restarts the processor's preset timer.
    void timerCallback() override
    {
        stopTimer();
        processor.startTimer (PluginProcessor::presetTimerId, rearmDelayMs);
    }

private:
    PluginProcessor& processor;
};

//==============================================================================
PresetStorage::PresetStorage (PluginProcessor& p, const juce::File& presetsRoot, PresetFavourites& favs,
                              PresetReporter& r, PresetConfirmation& c) :
    processor (p),
    root (presetsRoot),
    favourites (favs),
    reporter (r),
    confirmation (c),
    rearmTimer (std::make_unique<RearmTimer> (p))
{
    // The root is created first so the first listing reads an existing folder; the shown name is
    // taken from the state last.
    root.createDirectory();
    favourites.load();
    setDirectory (root);
    syncPresetNameFromState();
}

PresetStorage::~PresetStorage() = default;

bool PresetStorage::isInsideRoot (const juce::File& file) const
{
    // The empty File is excluded explicitly, so an unset currentPresetFile never counts as inside.
    return file != juce::File() && FileSafety::isInsideOrSame (file, root);
}

void PresetStorage::showName (const juce::String& name)
{
    // Only a real change calls onNameChanged, so storing the same name again notifies no one.
    if (name == displayedName)
        return;

    displayedName = name;

    if (onNameChanged)
        onNameChanged (displayedName);
}

//==============================================================================
bool PresetStorage::loadPresetFile (const juce::File& file)
{
    // A missing path or a folder fails quietly, without the message a bad file gets.
    if (! file.exists() || file.isDirectory())
        return false;

    const auto read = PresetFile::read (file);

    // The restore leaves the state untouched when the chunk is unreadable; then the name and the
    // mark stay as they were too, so the next save cannot write these settings over that file.
    if (! read.ok() || ! PluginState::restore (processor.getParameterTree(), read.data.getData(), (int) read.data.getSize()))
    {
        reporter.showFailure ("Load Preset", "Couldn't read the preset file.");
        return false;
    }

    // Reached only after a successful restore, so the stored name and currentPresetFile match the
    // state just loaded.
    storePresetName (file);
    return true;
}

bool PresetStorage::writeStateTo (const juce::File& file, bool replaceExisting)
{
    // The bytes the state will have once it names this file and carries no mark; the live state
    // changes only after they are on disk.
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    // The chunk is parsed back to XML so the two EXTRA entries can be changed in this copy, not in
    // the live state.
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    // An unparsable chunk fails without a message; the callers report it.
    if (xml == nullptr)
        return false;

    setExtra (*xml, ExtraIds::redDotState, 0);
    setExtra (*xml, ExtraIds::presetName, PresetNames::storedNameFor (file, root));
    chunk.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);

    if (! (replaceExisting ? PresetFile::writeAtomically (file, chunk) : PresetFile::writeNew (file, chunk)))
        return false;

    // Only after the write succeeded are the mark and name changed, so a failed save leaves the
    // live state as it was.
    clearModifiedMark();
    storePresetName (file);
    return true;
}

bool PresetStorage::savePresetToFile (const juce::File& file)
{
    // replaceExisting is true here: an existing file is replaced by the atomic write.
    if (file.isDirectory() || ! writeStateTo (file, true))
    {
        reporter.showFailure ("Error whilst saving", "Couldn't overwrite the selected preset!");
        return false;
    }

    // relist runs before selectFile, so a newly created file is already in rows when it is
    // selected.
    relist();
    selectFile (file);
    notify (onSaved);
    return true;
}

void PresetStorage::commitFolderSaveWithConfirm (const juce::String& typedName)
{
    // In favourites mode there is no folder to save into.
    if (favouritesMode || ! listedFolder.isDirectory())
    {
        reporter.showFailure ("Save Preset", "Destination folder is invalid.");
        return;
    }

    const auto name = PresetNames::sanitise (typedName);

    if (name.isEmpty())
    {
        reporter.showFailure ("Save Preset", "Please enter a name.");
        return;
    }

    const auto target = presetFileNamed (listedFolder, name);

    // A folder with the preset's file name also lands here and fails below, instead of being
    // offered for overwriting.
    if (! target.exists() || target.isDirectory())
    {
        // Nothing of that name: written as a new file, so nothing that appears meanwhile is replaced.
        if (target.isDirectory() || ! writeStateTo (target, false))
        {
            reporter.showFailure ("Error whilst saving", "Couldn't overwrite the selected preset!");
            return;
        }

        relist();
        selectFile (target);
        notify (onSaved);
        return;
    }

    // The callback captures this, so this object must outlive the open question; a yes replaces
    // the file through savePresetToFile.
    confirmation.askToConfirm ("Overwrite the preset '" + name + "'?", [this, target]
                               { savePresetToFile (target); });
}

bool PresetStorage::saveAsNewPreset (const juce::String& typedName)
{
    if (favouritesMode || ! listedFolder.isDirectory())
    {
        reporter.showFailure ("Save Preset", "Destination folder is invalid.");
        return false;
    }

    const auto name = PresetNames::sanitise (typedName);

    if (name.isEmpty())
    {
        reporter.showFailure ("Save Preset", "Please enter a name.");
        return false;
    }

    auto target = presetFileNamed (listedFolder, name);

    // Numbering starts at 2: with "Take" taken the file becomes "Take (2)", then "Take (3)"; a
    // link, even a dangling one, counts as taken.
    for (int n = 2; target.exists() || FileSafety::isLink (target); ++n)
        target = presetFileNamed (listedFolder, name + " (" + juce::String (n) + ")");

    // writeNew still refuses a file that appears after the loop, so nothing is replaced.
    if (! writeStateTo (target, false))
    {
        reporter.showFailure ("Save Preset", "Couldn't write the preset file.");
        return false;
    }

    relist();
    selectFile (target);
    notify (onSaved);
    return true;
}

bool PresetStorage::requestOverwriteSelected()
{
    // Returns true once the question is asked, not when the preset is saved.
    const auto file = getSelectedFile();

    if (! file.existsAsFile())
        return false;

    confirmation.askToConfirm ("Overwrite the preset '" + file.getFileNameWithoutExtension() + "'?",
                               [this, file]
                               { savePresetToFile (file); });
    return true;
}

bool PresetStorage::overwriteSelected()
{
    const auto file = getSelectedFile();
    // Overwrites without asking; a selected row whose file is gone does nothing and returns false.
    return file.existsAsFile() && savePresetToFile (file);
}

void PresetStorage::storePresetName (const juce::File& file)
{
    // The stored name is relative to root: root/Drums/Kick.T73Preset stores "Drums/Kick", while
    // the shown name is just "Kick".
    processor.setExtraProperty (PresetNames::storedNameFor (file, root), ExtraIds::presetName);
    stateRewritten = true;
    currentPresetFile = file;
    showName (file.getFileNameWithoutExtension());
}

void PresetStorage::clearModifiedMark()
{
    // The mark is cleared in the EXTRA entry and in the processor's two flags, then the preset
    // timer is held off for rearmDelayMs by the rearm timer.
    processor.setExtraProperty (0, ExtraIds::redDotState);
    processor.presetModified.store (0);
    processor.pendingModification.store (false);
    processor.stopTimer (PluginProcessor::presetTimerId);
    rearmTimer->startTimer (rearmDelayMs);
}

void PresetStorage::syncPresetNameFromState()
{
    const auto stored = processor.getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString();
    const auto name = PresetNames::displayNameFor (stored);

    // A state without a stored name keeps the name and current preset already here.
    if (name.isEmpty())
        return;

    showName (name);

    // A name from a state made elsewhere may point anywhere ("../../x"): it is shown, but only a
    // file inside the root becomes the current preset that the arrows, save, rename and delete act on.
    currentPresetFile = PresetNames::resolveStoredName (stored, root);
}

void PresetStorage::stepPreset (int delta)
{
    if (! isInsideRoot (currentPresetFile))
        return;

    // The list and the tree switch to the current preset's folder first, so the step follows that
    // folder's order.
    const auto folder = currentPresetFile.getParentDirectory();

    if (onTreeRebuild)
        onTreeRebuild (folder);

    setDirectory (folder);
    selectFile (currentPresetFile);

    // With no selection (the current preset not listed), +1 goes to row 0 and -1 to row -2, which
    // stops below. With rows Default, A, B and A selected, +1 gives row 2, B; from Default, -1
    // gives -1 and nothing loads, as there is no wrap-around.
    const auto index = selectedRow >= 0 ? selectedRow + delta : delta - 1;

    if (index < 0 || index >= rows.size())
        return;

    const auto file = rows[index];
    // A file that cannot be read or restored is reported and the step stops there, with the state
    // and stored name unchanged.
    const auto read = PresetFile::read (file);

    if (! read.ok() || ! PluginState::restore (processor.getParameterTree(), read.data.getData(), (int) read.data.getSize()))
    {
        reporter.showFailure ("Load Preset", "Couldn't read the preset file.");
        return;
    }

    setDirectory (folder);
    selectFile (file);
    storePresetName (file);
}

//==============================================================================
void PresetStorage::setDirectory (const juce::File& folder)
{
    // listedFolder is taken even when it is not a directory, which lists nothing; every listing
    // clears the selection.
    favouritesMode = false;
    listedFolder = folder;
    rows = PresetLibrary::listFolder (folder);
    selectedRow = -1;
    notify (onListChanged);
}

void PresetStorage::showFavourites()
{
    favouritesMode = true;
    // The favourites are reloaded from their settings on every switch to this view.
    favourites.load();
    rows = PresetLibrary::listFavourites (favourites.getPaths());
    selectedRow = -1;
    notify (onListChanged);
}

void PresetStorage::relist()
{
    const auto selected = getSelectedFile();

    // Re-listing clears the selection, so the file selected before is looked up again by path; if
    // it is gone, nothing stays selected.
    if (favouritesMode)
        showFavourites();
    else
        setDirectory (listedFolder);

    selectFile (selected);
}

void PresetStorage::selectRow (int row)
{
    // Any row out of range, -1 included, clears the selection; the listeners are told either way.
    selectedRow = juce::isPositiveAndBelow (row, rows.size()) ? row : -1;
    notify (onListChanged);
}

bool PresetStorage::selectFile (const juce::File& file)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        // Paths compare as exact strings, so a file named by another spelling of its path is not
        // found.
        if (rows.getReference (i).getFullPathName() == file.getFullPathName())
        {
            selectRow (i);
            return true;
        }
    }

    selectRow (-1);
    return false;
}

juce::File PresetStorage::getSelectedFile() const
{
    return juce::isPositiveAndBelow (selectedRow, rows.size()) ? rows[selectedRow] : juce::File();
}

bool PresetStorage::canDelete() const
{
    // A selected row can always be deleted; a listed folder only when it is not the root and the
    // favourites are not shown.
    return selectedRow >= 0 || (! favouritesMode && listedFolder.isDirectory() && ! FileSafety::isSameFile (listedFolder, root));
}

void PresetStorage::toggleFavourite (const juce::File& file)
{
    // A failed save of the favourites is reported, but the list is refreshed anyway.
    if (! favourites.toggle (file.getFullPathName()))
        reporter.showFailure ("Favourites", "Couldn't save the favourites.");

    // In favourites mode the toggled row may leave the list, so it is rebuilt; in a folder only
    // its marks change.
    if (favouritesMode)
        relist();
    else
        notify (onListChanged);
}

//==============================================================================
juce::String PresetStorage::beginRename()
{
    // The text returned prefills the rename field; an empty one means nothing can be renamed.
    if (const auto file = getSelectedFile(); file.existsAsFile())
    {
        if (PresetFile::isDefaultPreset (file))
        {
            reporter.showNotice ("Cannot rename the Default Preset!");
            return {};
        }

        return file.getFileNameWithoutExtension();
    }

    // With no row selected the listed folder is the thing renamed, but never the root.
    if (! favouritesMode && listedFolder.isDirectory() && ! FileSafety::isSameFile (listedFolder, root))
        return listedFolder.getFileName();

    return {};
}

void PresetStorage::rename (const juce::String& typedName)
{
    if (const auto file = getSelectedFile(); file != juce::File())
        renamePreset (file, typedName);
    else if (! favouritesMode)
        renameFolder (listedFolder, typedName);
}

void PresetStorage::renamePreset (const juce::File& file, const juce::String& typedName)
{
    // The regular-file check keeps links and special files out of renaming.
    if (! FileSafety::isRegularFile (file) || PresetFile::isDefaultPreset (file))
        return;

    const auto name = PresetNames::sanitise (typedName);

    if (name.isEmpty())
        return;

    const auto target = file.getSiblingFile (name + PresetFile::extension);

    if (target.getFullPathName() == file.getFullPathName())
        return;

    // Identity, not names: on a case-sensitive disk "take" beside "Take" is another preset and must
    // not be replaced; on a case-insensitive one it is the same file, and a case-only rename.
    const bool targetTaken = target.exists() || FileSafety::isLink (target);
    const bool caseOnly = targetTaken && FileSafety::isSameFile (target, file);

    if (targetTaken && ! caseOnly)
    {
        reporter.showFailure ("Rename Preset", "A file with that name already exists.");
        return;
    }

    // A case-only rename uses renameSameFile, as the target "exists" as the file itself; any other
    // uses moveNoReplace, which fails rather than replace.
    const bool moved = caseOnly ? FileSafety::renameSameFile (file, target) : FileSafety::moveNoReplace (file, target);

    if (! moved)
    {
        reporter.showFailure ("Rename Preset", "Could not rename preset.");
        return;
    }

    // The favourite and the current preset follow the file to its new name.
    favourites.replace (file.getFullPathName(), target.getFullPathName());

    if (currentPresetFile.getFullPathName() == file.getFullPathName())
        storePresetName (target);

    relist();
    selectFile (target);
}

void PresetStorage::renameFolder (const juce::File& folder, const juce::String& typedName)
{
    // The root, anything outside it, and an empty or missing folder are never renamed.
    if (folder == juce::File() || ! folder.isDirectory() || FileSafety::isSameFile (folder, root) || ! isInsideRoot (folder))
        return;

    const auto name = PresetNames::sanitise (typedName);

    if (name.isEmpty())
        return;

    const auto target = folder.getSiblingFile (name);

    if (target.getFullPathName() == folder.getFullPathName())
        return;

    const bool targetTaken = target.exists() || FileSafety::isLink (target);
    const bool caseOnly = targetTaken && FileSafety::isSameFile (target, folder);

    if (targetTaken && ! caseOnly)
    {
        reporter.showFailure ("Rename Folder", "A folder with that name already exists.");
        return;
    }

    const bool moved = caseOnly ? FileSafety::renameSameFile (folder, target) : FileSafety::renameNoReplace (folder, target);

    if (! moved)
    {
        reporter.showFailure ("Rename Folder", "Could not rename folder.");
        return;
    }

    // The listing moves to the renamed folder, since the old path no longer exists.
    setDirectory (target);

    if (onTreeRebuild)
        onTreeRebuild (target);
}

juce::File PresetStorage::createNewFolder()
{
    if (favouritesMode || listedFolder == juce::File())
        return {};

    // Made first so the new folder can be created even when the listed folder is missing; names
    // then go "New Folder", "New Folder (2)", as in saveAsNewPreset.
    listedFolder.createDirectory();

    auto candidate = listedFolder.getChildFile ("New Folder");

    for (int n = 2; candidate.exists() || FileSafety::isLink (candidate); ++n)
        candidate = listedFolder.getChildFile ("New Folder (" + juce::String (n) + ")");

    // A failed create returns an empty File and leaves the listing unchanged.
    if (! candidate.createDirectory())
        return {};

    setDirectory (candidate);

    if (onTreeRebuild)
        onTreeRebuild (candidate);

    return candidate;
}

void PresetStorage::requestDelete()
{
    // A selected row is a preset; only with nothing selected does the listed folder become the
    // thing to delete.
    if (const auto file = getSelectedFile(); file != juce::File())
    {
        if (! file.existsAsFile())
            return;

        if (PresetFile::isDefaultPreset (file))
        {
            reporter.showNotice ("Cannot delete the Default Preset!");
            return;
        }

        confirmation.askToConfirm ("Delete preset '" + file.getFileNameWithoutExtension() + "'?",
                                   [this, file]
                                   { deleteSelectedPreset (file); });
        return;
    }

    const auto folder = listedFolder;

    // The same limits as renaming a folder: never the root, nothing outside it, nothing in
    // favourites mode.
    if (favouritesMode || ! folder.isDirectory() || FileSafety::isSameFile (folder, root) || ! isInsideRoot (folder))
        return;

    auto question = "Delete folder '" + folder.getFileName() + "'?";

    // A folder that is not empty gets a warning added to the question.
    if (FileSafety::containsAnything (folder))
        question << " \r It is not empty";

    confirmation.askToConfirm (question, [this, folder]
                               { deleteListedFolder (folder); });
}

void PresetStorage::deleteSelectedPreset (const juce::File& file)
{
    // The selection is evaluated again: it must still be this preset, and never a Default.
    if (getSelectedFile().getFullPathName() != file.getFullPathName() || PresetFile::isDefaultPreset (file) || ! file.existsAsFile())
        return;

    // The trash is tried first; only when that fails is a permanent delete offered, behind a
    // second question.
    if (PresetTrash::moveToTrash (file))
    {
        afterPresetDeleted (file);
        return;
    }

    confirmation.askToConfirm ("The preset '" + file.getFileNameWithoutExtension() + "' cannot be moved to the trash. Delete it permanently?",
                               [this, file]
                               {
                                   // Checked again at the second answer, since the file may have
                                   // changed meanwhile.
                                   if (! file.existsAsFile() || PresetFile::isDefaultPreset (file))
                                       return;

                                   if (file.deleteFile())
                                       afterPresetDeleted (file);
                                   else
                                       reporter.showFailure ("Delete Preset", "Could not delete the preset.");
                               });
}

void PresetStorage::afterPresetDeleted (const juce::File& file)
{
    // Only now that the file is gone does it leave the favourites.
    favourites.remove (file.getFullPathName());
    relist();
}

void PresetStorage::deleteListedFolder (const juce::File& folder)
{
    // The listing must still show this folder, so a yes to an old question never deletes another
    // one.
    if (favouritesMode || listedFolder.getFullPathName() != folder.getFullPathName() || ! folder.isDirectory() || FileSafety::isSameFile (folder, root))
        return;

    if (PresetTrash::moveToTrash (folder))
    {
        afterFolderDeleted (folder);
        return;
    }

    confirmation.askToConfirm ("The folder '" + folder.getFileName() + "' cannot be moved to the trash. Delete it and everything in it permanently?",
                               [this, folder]
                               {
                                   if (! folder.isDirectory() || FileSafety::isSameFile (folder, root))
                                       return;

                                   // With false, links inside the folder are removed, not followed
                                   // into.
                                   if (folder.deleteRecursively (false))
                                       afterFolderDeleted (folder);
                                   else
                                       reporter.showFailure ("Delete Folder", "Could not delete the folder.");
                               });
}

void PresetStorage::afterFolderDeleted (const juce::File& folder)
{
    // The listing moves up to the parent, since the deleted folder can no longer be listed.
    const auto parent = folder.getParentDirectory();
    setDirectory (parent);

    if (onTreeRebuild)
        onTreeRebuild (parent);
}

//==============================================================================
bool PresetStorage::isInterestedInDragSource (const juce::var& description, const juce::File& target) const
{
    // Drops land only on existing folders.
    if (! target.isDirectory())
        return false;

    const auto kind = description.getProperty ("kind", {}).toString();

    // Moving root/A onto root/A/B is refused, as the target lies inside the source.
    if (kind == "dir")
    {
        const juce::File source (description.getProperty ("path", {}).toString());

        // Resolved paths: through a link or a "..", a folder must still not land inside itself.
        return juce::File::isAbsolutePath (source.getFullPathName()) && source.isDirectory() && ! FileSafety::isSameFile (source, target) && ! FileSafety::isInsideOrSame (target, source);
    }

    if (kind == "files")
    {
        const auto* paths = description.getProperty ("paths", {}).getArray();

        if (paths == nullptr || paths->isEmpty())
            return false;

        // One unacceptable path refuses the whole drop, so no part of it starts.
        for (const auto& path : *paths)
        {
            if (! juce::File::isAbsolutePath (path.toString()))
                return false;

            const juce::File file (path.toString());

            if (! FileSafety::isRegularFile (file) || ! PresetFile::hasPresetExtension (file) || PresetFile::isDefaultPreset (file))
                return false;
        }

        return true;
    }

    return false;
}

void PresetStorage::itemDropped (const juce::var& description, const juce::File& target, bool copy)
{
    // Checked again at drop time, since files may have changed since the drag began.
    if (! isInterestedInDragSource (description, target))
        return;

    if (description.getProperty ("kind", {}).toString() == "dir")
    {
        const juce::File source (description.getProperty ("path", {}).toString());
        const auto title = copy ? "Copy Folder" : "Move Folder";
        const auto dest = target.getChildFile (source.getFileName());

        // Checked first so the message can name the cause; the NoReplace operations still refuse a
        // name that appears afterwards.
        if (dest.exists() || FileSafety::isLink (dest))
        {
            reporter.showFailure (title, "A folder with the same name already exists here.");
            return;
        }

        const bool ok = copy ? FileSafety::copyFolderNoReplace (source, dest) : FileSafety::moveNoReplace (source, dest);

        if (! ok)
        {
            reporter.showFailure (title, juce::String (copy ? "Copy" : "Move") + " failed. Check permissions or disk.");
            return;
        }

        // A folder drop reports through onFolderChanged only; the list is not rebuilt here.
        if (onFolderChanged)
            onFolderChanged (target);

        return;
    }

    // Each file is tried on its own; one failure does not stop the others, and a single message
    // covers them all at the end.
    bool anyFailed = false;

    for (const auto& path : *description.getProperty ("paths", {}).getArray())
    {
        const juce::File file (path.toString());
        const auto dest = target.getChildFile (file.getFileName());

        if (dest.exists() || FileSafety::isLink (dest))
        {
            anyFailed = true;
            continue;
        }

        // A copy leaves favourites and the current preset as they are; only a move carries them
        // over.
        if (copy)
        {
            // The copy stands left of ||, so it is attempted even once an earlier file has failed.
            anyFailed = ! FileSafety::copyFileNoReplace (file, dest) || anyFailed;
            continue;
        }

        if (! FileSafety::moveNoReplace (file, dest))
        {
            anyFailed = true;
            continue;
        }

        // A moved preset stays a favourite, and stays the current preset when it was.
        favourites.replace (file.getFullPathName(), dest.getFullPathName());

        if (currentPresetFile.getFullPathName() == file.getFullPathName())
            storePresetName (dest);
    }

    // Rebuilt once after all files, keeping the selection by path.
    relist();

    if (onFolderChanged)
        onFolderChanged (target);

    if (anyFailed)
        reporter.showFailure (copy ? "Copy Preset" : "Move Preset",
                              juce::String ("Some files could not be ") + (copy ? "copied." : "moved."));
}

bool PresetStorage::isInterestedInFileDrag (const juce::StringArray& paths, const juce::File& target) const
{
    if (! target.isDirectory() || paths.isEmpty())
        return false;

    for (const auto& path : paths)
    {
        // Files from outside: the whole drag is refused when any one is relative, missing, a
        // folder, not a preset or a Default.
        if (! juce::File::isAbsolutePath (path))
            return false;

        const juce::File file (path);

        if (! file.exists() || file.isDirectory() || ! PresetFile::hasPresetExtension (file) || PresetFile::isDefaultPreset (file))
            return false;
    }

    return true;
}

void PresetStorage::filesDropped (const juce::StringArray& paths, const juce::File& target)
{
    if (! target.isDirectory())
        return;

    bool anyFailed = false;

    for (const auto& path : paths)
    {
        // A relative path becomes the empty File, which fails the checks below and counts as a
        // failure.
        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());
        // The destination keeps the file's own name, so its extension keeps its spelling.
        const auto dest = target.getChildFile (file.getFileName());

        // Only what could be a preset is copied in: a regular file of sensible size.
        const bool copied = file != juce::File() && FileSafety::isRegularFile (file) && ! PresetFile::isDefaultPreset (file) && PresetFile::hasPresetExtension (file) && file.getSize() <= PresetFile::maxBytes && FileSafety::copyFileNoReplace (file, dest);
        // copied is computed before the ||, so every file is tried whatever failed before; the
        // size limit is 1 << 20, 1,048,576 bytes.
        anyFailed = anyFailed || ! copied;
    }

    relist();

    if (onFolderChanged)
        onFolderChanged (target);

    if (anyFailed)
        reporter.showFailure ("Import Preset", "Some files could not be copied.");
}
