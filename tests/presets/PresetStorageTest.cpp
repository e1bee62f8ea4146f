// The browser's file operations on a temporary library: their normal paths with the exact
// messages, and hostile cases that must each leave every existing preset byte-identical.
#include "PresetTestRig.h"

#include "presets/PresetLibrary.h"
#include "presets/PresetNames.h"
#include "presets/PresetTrash.h"

#include <sys/stat.h>

using namespace PresetTestRig;

namespace
{
// Wraps the listed files in a juce::Array and asks PresetLibrary for the drag description, so a
// case can build a preset drag source in one expression.
juce::var presetDrag (std::initializer_list<juce::File> files)
{
    return PresetLibrary::describeDraggedPresets (juce::Array<juce::File> (files));
}
}   // namespace

// Covers the folder-save path's name cleaning and its overwrite question, then the save-as path's
// numbering, then the failure for a listed folder that does not exist.
TEST (PresetStorage, SaveNamesAndQuestions)
{
    // Each Library is a fresh temporary folder with its own processor, favourites and storage. The
    // Recorder starts with autoConfirm set, so every question is answered yes at once until
    // autoConfirm is turned off.
    Library lib;
    auto& s = *lib.storage;
    s.setDirectory (lib.root);

    // The trailing space is expected to be dropped, so the file, the displayed name and the
    // processor's vd_t73_presetname all read "My Preset", and the new file becomes the selected
    // one.
    s.commitFolderSaveWithConfirm ("My Preset ");
    const auto mine = lib.root.getChildFile ("My Preset.T73Preset");
    ASSERT_TRUE (mine.existsAsFile());
    EXPECT_EQ (s.getDisplayedName(), "My Preset");
    EXPECT_EQ (extra (lib.processor, "vd_t73_presetname"), "My Preset");
    EXPECT_EQ (s.getSelectedFile(), mine);

    // The separators are expected to be removed rather than turned into subfolders: "a/b:c"
    // becomes "abc.T73Preset" directly under the root.
    s.commitFolderSaveWithConfirm ("a/b:c");
    EXPECT_TRUE (lib.root.getChildFile ("abc.T73Preset").existsAsFile());

    // A name of only dots leaves nothing usable after cleaning, so it ends in one failure. The
    // Recorder stores each failure as "title / message".
    s.commitFolderSaveWithConfirm ("...");
    EXPECT_EQ (lib.recorder.failures, juce::StringArray ("Save Preset / Please enter a name."));

    // The same name again: the Save path asks, the save-as path numbers it.
    lib.recorder.clear();
    // With autoConfirm off, askToConfirm stores the overwrite action in pending instead of running
    // it. The file therefore keeps its old bytes until confirmPending runs at the later step.
    lib.recorder.autoConfirm = false;
    s.commitFolderSaveWithConfirm ("My Preset");
    EXPECT_EQ (lib.recorder.questions, juce::StringArray ("Overwrite the preset 'My Preset'?"));

    // The save-as path asks nothing: the question count stays 1 and the clash is numbered, so "My
    // Preset" becomes "My Preset (2)".
    EXPECT_TRUE (s.saveAsNewPreset ("My Preset"));
    EXPECT_TRUE (lib.root.getChildFile ("My Preset (2).T73Preset").existsAsFile());
    EXPECT_EQ (lib.recorder.questions.size(), 1);
    EXPECT_EQ (s.getDisplayedName(), "My Preset (2)");

    // Confirming the pending overwrite writes the state, naming the file it lands in.
    auto* gain = lib.processor.getParameterTree().getParameter ("vd_t73_gain_s");
    // The gain changes after the question was asked but before it is answered. Reading 6 dB back
    // from the file proves the state is taken when the confirmation runs, not when the question
    // was asked.
    gain->setValueNotifyingHost (gain->convertTo0to1 (6.0f));
    lib.recorder.confirmPending();
    // A separate processor reads the file back, so nothing left in lib.processor can make the
    // checks pass.
    PluginProcessor reader;
    const auto read = PresetFile::read (mine);
    ASSERT_TRUE (read.ok());
    reader.setStateInformation (read.data.getData(), (int) read.data.getSize());
    EXPECT_FLOAT_EQ (parameterValue (reader, "vd_t73_gain_s"), 6.0f);
    // The chunk names "My Preset", the file it was written into, even though the browser now
    // displays "My Preset (2)". The reddotstate stored with it is "0".
    EXPECT_EQ (extra (reader, "vd_t73_presetname"), "My Preset");
    EXPECT_EQ (extra (reader, "vd_t73_reddotstate"), "0");
    EXPECT_TRUE (lib.recorder.failures.isEmpty());

    // A missing listed folder.
    s.setDirectory (lib.root.getChildFile ("gone"));
    // setDirectory accepts the missing folder, so the failure only shows up at save time. Joining
    // with "|" makes any second failure show up in the same comparison. The recorder was cleared
    // before and was checked empty just above.
    s.saveAsNewPreset ("x");
    EXPECT_EQ (lib.recorder.failures.joinIntoString ("|"), "Save Preset / Destination folder is invalid.");
}

// The expected row order puts DEFAULT first, then the rest case-insensitively: A, b, c. The
// dot-named preset and notes.txt are expected to stay out of the list.
TEST (PresetStorage, ListingOrderAndStepping)
{
    Library lib;
    lib.writePreset ("b.T73Preset", 2.0f);
    lib.writePreset ("A.T73Preset", 1.0f);
    lib.writePreset ("DEFAULT.T73Preset", 0.0f);
    lib.writePreset ("c.T73Preset", 3.0f);
    lib.writePreset (".hidden.T73Preset", 9.0f);
    lib.root.getChildFile ("notes.txt").create();
    auto& s = *lib.storage;

    s.setDirectory (lib.root);
    EXPECT_EQ (lib.rowNames(), juce::StringArray ({ "DEFAULT", "A", "b", "c" }));

    // No current preset in the list: next loads the first row, previous does nothing.
    s.stepPreset (-1);
    // With no current preset, stepping back changes nothing and the current file stays the empty
    // juce::File.
    EXPECT_EQ (s.getCurrentPresetFile(), juce::File());
    // The stored name points at a file that is not in the list, so stepping forward starts from
    // the first row, DEFAULT.
    s.storePresetName (lib.root.getChildFile ("missing.T73Preset"));
    s.stepPreset (+1);
    EXPECT_EQ (s.getDisplayedName(), "DEFAULT");

    // c is the last row, so stepping forward does not wrap round to the first row.
    s.loadPresetFile (lib.root.getChildFile ("c.T73Preset"));
    s.stepPreset (+1);   // last: nothing
    EXPECT_EQ (s.getDisplayedName(), "c");
    s.stepPreset (-1);
    EXPECT_EQ (s.getDisplayedName(), "b");
    // writePreset encodes each preset by its gain. A gain of 2 dB shows that stepping really
    // loaded b's state and did not only change the name.
    EXPECT_FLOAT_EQ (lib.gain(), 2.0f);

    // DEFAULT is the first row, so stepping back does not wrap to c.
    s.loadPresetFile (lib.root.getChildFile ("DEFAULT.T73Preset"));
    s.stepPreset (-1);   // first: nothing
    EXPECT_EQ (s.getDisplayedName(), "DEFAULT");

    // Tree listing: natural order, no hidden folders.
    for (auto name : { "Take 10", "Take 2", ".cache", "alpha" })
        lib.root.getChildFile (name).createDirectory();
    juce::StringArray folders;
    // listSubfolders is expected to sort naturally, so "Take 2" comes before "Take 10" even though
    // '1' sorts before '2' character by character. It is also expected to leave ".cache" out.
    for (const auto& f : PresetLibrary::listSubfolders (lib.root))
        folders.add (f.getFileName());
    EXPECT_EQ (folders, juce::StringArray ({ "alpha", "Take 2", "Take 10" }));
}

// Four unreadable files must each fail with the same message and leave the current file, the
// stored name and the gain of the preset loaded first untouched.
TEST (PresetStorage, LoadThatFailsChangesNothing)
{
    Library lib;
    auto& s = *lib.storage;
    const auto current = lib.writePreset ("Current.T73Preset", 4.0f);
    ASSERT_TRUE (s.loadPresetFile (current));

    TempFolder scratch;
    const auto fifo = lib.root.getChildFile ("Pipe.T73Preset");
    // A named pipe carrying the preset extension. With no writer, opening it for reading would
    // block, so the test would hang if the loader opened it like a regular file.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto huge = lib.root.getChildFile ("Huge.T73Preset");
    huge.create();
    // Grows an empty file to 100 * 1024 * 1024 = 104857600 bytes of zeros without writing them.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);
    const auto garbage = lib.root.getChildFile ("Garbage.T73Preset");
    garbage.replaceWithText ("not a preset");
    const auto cut = lib.root.getChildFile ("Cut.T73Preset");
    {
        juce::MemoryBlock chunk;
        lib.processor.getStateInformation (chunk);
        // Half of a real state chunk. For example, a 1000-byte chunk leaves 500 bytes: the start
        // is valid but the data is cut short.
        cut.replaceWithData (chunk.getData(), chunk.getSize() / 2);
    }

    // snapshot skips the FIFO because it is not a regular file. It records a file larger than
    // PresetFile::maxBytes as its size text only.
    const auto before = snapshot (lib.root);

    for (const auto& file : { fifo, huge, garbage, cut })
    {
        lib.recorder.clear();
        // Streaming the file name into the expectation tells which of the four inputs failed.
        EXPECT_FALSE (s.loadPresetFile (file)) << file.getFileName();
        EXPECT_EQ (lib.recorder.failures, juce::StringArray ("Load Preset / Couldn't read the preset file.")) << file.getFileName();
        EXPECT_EQ (s.getCurrentPresetFile(), current);
        EXPECT_EQ (extra (lib.processor, "vd_t73_presetname"), "Current");
        EXPECT_FLOAT_EQ (lib.gain(), 4.0f);
    }

    // Listings leave out what is no regular file.
    s.setDirectory (lib.root);
    // Only regular files are expected in a listing, so the pipe must not appear as a row.
    EXPECT_FALSE (lib.rowNames().contains ("Pipe"));

    // The next save still goes to the file that was really loaded.
    EXPECT_TRUE (s.savePresetToFile (s.getCurrentPresetFile()));
    // Current.T73Preset is left out of the comparison because the save rewrites it. Huge and
    // Garbage, the regular files whose loads failed, must keep their bytes, showing the save did
    // not go to one of them.
    EXPECT_TRUE (allKept ({ { "Huge.T73Preset", before.at ("Huge.T73Preset") }, { "Garbage.T73Preset", before.at ("Garbage.T73Preset") } }, lib.root));
}

TEST (PresetStorage, FailedSaveKeepsNameMarkAndFile)
{
    Library lib;
    // A 64k tmpfs by default. It is small enough that filling it takes only a few writes.
    ScratchMount mount (lib.temp.folder.getChildFile ("small"));

    // mount needs privileges. If it fails, mountPoint stays empty and the whole test is skipped.
    if (! mount.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): the full-disk and read-only saves are not run";

    auto& s = *lib.storage;
    const auto onDisk = mount.mountPoint.getChildFile ("Keep.T73Preset");
    juce::MemoryBlock chunk;
    lib.processor.getStateInformation (chunk);
    // The preset that both failing saves aim at is written before the disk is filled.
    ASSERT_TRUE (onDisk.replaceWithData (chunk.getData(), chunk.getSize()));

    // The stored name points at a file that does not exist, and the mark is set to 1. Both must
    // survive the failed saves unchanged.
    s.storePresetName (lib.root.getChildFile ("Earlier.T73Preset"));
    lib.processor.setExtraProperty (1, "vd_t73_reddotstate");

    // Fill the disk, then try both save paths; then the same on a read-only disk.
    const auto filler = mount.mountPoint.getChildFile ("filler");
    {
        juce::FileOutputStream out (filler);
        juce::MemoryBlock block (4096, true);
        // Writes 4096-byte blocks of zeros until a write fails (the disk is full) or 1 MiB is
        // reached. The cap ends the loop even if the size limit is never hit. The stream closes at
        // the end of the scope, before the snapshot is taken.
        while (out.write (block.getData(), block.getSize()) && out.getPosition() < 1024 * 1024)
        {
        }
    }

    const auto before = snapshot (mount.mountPoint);

    // Pass 0 saves onto the full disk. Pass 1 remounts the same disk read-only and tries again.
    for (int readOnly = 0; readOnly < 2; ++readOnly)
    {
        if (readOnly == 1)
        {
            // ASSERT inside the loop ends the test if the remount fails, so the read-only pass
            // never runs against a writable disk.
            ASSERT_TRUE (mount.makeReadOnly());
        }

        lib.recorder.clear();
        EXPECT_FALSE (s.savePresetToFile (onDisk));
        s.setDirectory (mount.mountPoint);
        EXPECT_FALSE (s.saveAsNewPreset ("New"));
        // Both save paths report in this order, each with its own title, and nothing else is
        // reported.
        EXPECT_EQ (lib.recorder.failures, juce::StringArray ({ "Error whilst saving / Couldn't overwrite the selected preset!",
                                                               "Save Preset / Couldn't write the preset file." }));
        EXPECT_EQ (extra (lib.processor, "vd_t73_presetname"), "Earlier");
        EXPECT_EQ (extra (lib.processor, "vd_t73_reddotstate"), "1");
        EXPECT_EQ (s.getCurrentPresetFile(), lib.root.getChildFile ("Earlier.T73Preset"));
        EXPECT_TRUE (allKept (before, mount.mountPoint));
        // snapshot counts every regular file, so a partial or temporary file left by either save
        // would raise the count above the one taken before.
        EXPECT_EQ (snapshot (mount.mountPoint).size(), before.size()) << "no temporary files left";
    }
}

TEST (PresetStorage, RenamesNeverReplaceAnotherPreset)
{
    Library lib;
    auto& s = *lib.storage;
    const auto take = lib.writePreset ("Take.T73Preset", 1.0f);
    lib.writePreset ("Other.T73Preset", 2.0f);
    lib.root.getChildFile ("Folder").createDirectory();
    lib.root.getChildFile ("Folder2").createDirectory();

    // A case-only rename with nothing in the way is allowed; the favourite and the current name follow.
    lib.favourites.add (take.getFullPathName());
    // Loading take makes it the current preset, so renaming it must also update the processor's
    // stored name.
    s.loadPresetFile (take);
    s.setDirectory (lib.root);
    s.selectFile (take);
    // A case-only rename: "Take" becomes "take" when no other file holds that name.
    s.rename ("take");
    const auto renamed = lib.root.getChildFile ("take.T73Preset");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_FALSE (take.existsAsFile());
    EXPECT_EQ (s.getSelectedFile(), renamed);
    // The favourites list is expected to hold exactly the new path, with the old one removed.
    EXPECT_EQ (lib.favourites.getPaths(), juce::StringArray (renamed.getFullPathName()));
    EXPECT_EQ (extra (lib.processor, "vd_t73_presetname"), "take");

    s.selectFile (renamed);
    // Renaming onto a name another preset already holds is refused, and Other keeps its bytes.
    s.rename ("Other");
    EXPECT_EQ (lib.recorder.failures, juce::StringArray ("Rename Preset / A file with that name already exists."));

    // A folder onto another folder's name.
    lib.recorder.clear();
    s.setDirectory (lib.root.getChildFile ("Folder"));
    // Here rename is expected to act on the listed folder, and renaming it to its sibling's name
    // is refused.
    s.rename ("Folder2");
    EXPECT_EQ (lib.recorder.failures, juce::StringArray ("Rename Folder / A folder with that name already exists."));

    // The Default preset cannot be renamed.
    const auto def = lib.writePreset ("Default.T73Preset", 0.0f);
    s.setDirectory (lib.root);
    s.selectFile (def);
    // beginRename returns an empty string for the Default preset and posts a notice instead.
    EXPECT_EQ (s.beginRename(), juce::String());
    EXPECT_EQ (lib.recorder.notices, juce::StringArray ("Cannot rename the Default Preset!"));
    // Calling rename after beginRename was refused still leaves Default.T73Preset where it is.
    s.rename ("Renamed");
    EXPECT_TRUE (def.existsAsFile());
}

// Each row is run against an identical fresh library. After it, every file there and the file
// outside the root must keep their bytes, only the expected failure may be reported, and every
// file name must be visible and legal.
TEST (PresetStorage, HostileOperationsKeepEveryPreset)
{
    // Each case starts from the same library and must leave every file in it byte-identical.
    struct Case
    {
        const char* what;
        std::function<void (Library&)> act;
        // A null expectedFailure is compared as an empty string, so any failure reported at all
        // makes that case fail.
        const char* expectedFailure;   // nullptr: no failure expected
    };

    const Case cases[] {
        { "case-only rename of a preset onto a separate file",
          [] (Library& l)
          { l.storage->setDirectory (l.root); l.storage->selectFile (l.root.getChildFile ("Take.T73Preset")); l.storage->rename ("take"); },
          "Rename Preset / A file with that name already exists." },
        { "case-only rename of a folder onto a separate folder",
          [] (Library& l)
          { l.storage->setDirectory (l.root.getChildFile ("Mix")); l.storage->rename ("mix"); },
          "Rename Folder / A folder with that name already exists." },
        { "a name with slashes and dots",
          [] (Library& l)
          { l.storage->setDirectory (l.root.getChildFile ("Mix")); l.storage->saveAsNewPreset ("../../Take"); },
          nullptr },
        { "a name with a leading dot and control characters",
          [] (Library& l)
          { l.storage->setDirectory (l.root); l.storage->saveAsNewPreset (".Take\n\x01"); },
          nullptr },
        { "a name of 300 bytes of UTF-8",
          [] (Library& l)
          { l.storage->setDirectory (l.root); l.storage->saveAsNewPreset (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 150)); },
          nullptr },
        { "save over the name of an existing preset from the save-as panel",
          [] (Library& l)
          { l.storage->setDirectory (l.root); l.storage->saveAsNewPreset ("Take"); },
          nullptr },
        { "a stored name with ../ pointing outside",
          [] (Library& l)
          {
              // The stored name tries to climb out of the root toward Outside.T73Preset, which is
              // created next to the root below. Only the last component is expected to be shown,
              // and no current file may result.
              l.processor.setExtraProperty ("../Outside", "vd_t73_presetname");
              l.storage->syncPresetNameFromState();
              EXPECT_EQ (l.storage->getDisplayedName(), "Outside");
              EXPECT_EQ (l.storage->getCurrentPresetFile(), juce::File());
              l.storage->stepPreset (1);
              l.storage->stepPreset (-1);
              // The Recorder confirms at once, so a delete reached by any of these calls would
              // really run. allKept and the outside file's text show that nothing was removed.
              l.storage->requestDelete();
          },
          nullptr },
        { "dropping presets where one is already",
          [] (Library& l)
          {
              // Bus is already in Mix, and Mix already holds a Take, so neither file can move. A
              // single combined failure is expected for the whole drop.
              l.storage->itemDropped (presetDrag ({ l.root.getChildFile ("Take.T73Preset"), l.root.getChildFile ("Mix/Bus.T73Preset") }),
                                      l.root.getChildFile ("Mix"), false);
          },
          "Move Preset / Some files could not be moved." },
        { "copying a folder with a link to itself",
          [] (Library& l)
          { l.storage->itemDropped (PresetLibrary::describeDraggedFolder (l.root.getChildFile ("Loop")), l.root.getChildFile ("Mix"), true); },
          nullptr },
        { "importing a FIFO and a 100 MB file named like presets",
          [] (Library& l)
          {
              // The pipe and the 100 MB file sit outside the root. Importing both is expected to
              // fail with one combined message and to copy nothing unreadable into the library.
              l.storage->filesDropped ({ l.temp.folder.getChildFile ("Pipe.T73Preset").getFullPathName(),
                                         l.temp.folder.getChildFile ("Huge.T73Preset").getFullPathName() },
                                       l.root);
          },
          "Import Preset / Some files could not be copied." },
    };

    for (const auto& c : cases)
    {
        // Adds the row's description to every failure message inside this iteration.
        SCOPED_TRACE (c.what);
        Library lib;
        lib.writePreset ("Take.T73Preset", 1.0f);
        // Take and take can only both exist on a case-sensitive file system, which the two
        // case-only rename rows rely on.
        lib.writePreset ("take.T73Preset", 2.0f);
        lib.writePreset ("Mix/Bus.T73Preset", 3.0f);
        lib.writePreset ("Mix/Take.T73Preset", 3.5f);
        lib.writePreset ("mix/Other.T73Preset", 4.0f);
        lib.writePreset ("Loop/In Loop.T73Preset", 5.0f);
        // Creates Loop/Self as a link to Loop itself, a cycle. snapshot passes FollowSymlinks::no,
        // so its recursive walk still ends.
        lib.root.getChildFile ("Loop").createSymbolicLink (lib.root.getChildFile ("Loop/Self"), true);
        const auto outside = lib.temp.folder.getChildFile ("Outside.T73Preset");
        outside.replaceWithText ("outside the library");
        ::mkfifo (lib.temp.folder.getChildFile ("Pipe.T73Preset").getFullPathName().toRawUTF8(), 0644);
        const auto huge = lib.temp.folder.getChildFile ("Huge.T73Preset");
        huge.create();
        ::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024);

        // Taken after all setup, so the comparison covers every preset, including the ones in Mix,
        // mix and Loop.
        const auto before = snapshot (lib.root);
        c.act (lib);

        EXPECT_TRUE (allKept (before, lib.root));
        EXPECT_EQ (outside.loadFileAsString(), "outside the library");
        EXPECT_EQ (lib.recorder.failures.joinIntoString ("|"), juce::String (c.expectedFailure != nullptr ? c.expectedFailure : ""));

        // Whatever was written has a visible, legal name inside the library.
        for (const auto& [path, data] : snapshot (lib.root))
        {
            juce::ignoreUnused (data);
            const auto name = juce::File (lib.root.getChildFile (path)).getFileName();
            EXPECT_FALSE (name.startsWithChar ('.')) << path;
            // 255 bytes is the usual limit for one name on Linux file systems. The row with 150
            // copies of "é" asks for 300 bytes, so it has to be shortened to fit.
            EXPECT_LE (name.getNumBytesAsUTF8(), 255u) << path;
            EXPECT_FALSE (name.containsAnyOf ("\n\r\x01")) << path;
        }
    }
}

TEST (PresetStorage, NewFoldersAndDeletingThroughTheTrash)
{
    Library lib;
    auto& s = *lib.storage;
    s.setDirectory (lib.root);

    // createNewFolder lists the new folder, so the root is listed again in each round. Otherwise
    // the next folder would be created inside the last one.
    for (auto expected : { "New Folder", "New Folder (2)", "New Folder (3)" })
    {
        s.setDirectory (lib.root);
        EXPECT_EQ (s.createNewFolder().getFileName(), expected);
        EXPECT_EQ (s.getListedFolder().getFileName(), expected);
    }

    // A folder holding presets: the question says so; confirming moves it into the user's trash,
    // which is created, with an info file a file manager can restore it from.
    const auto preset = lib.writePreset ("Mix/Bus.T73Preset", 1.0f);
    const auto trash = PresetTrash::userTrashFolder();
    // The trash is removed first, so the test shows that the trash folder is created when it is
    // needed.
    trash.deleteRecursively();
    s.setDirectory (lib.root.getChildFile ("Mix"));
    s.requestDelete();
    // Because the folder holds a preset, the question adds a note that it is not empty.
    EXPECT_EQ (lib.recorder.questions, juce::StringArray ("Delete folder 'Mix'? \r It is not empty"));
    EXPECT_FALSE (lib.root.getChildFile ("Mix").exists());
    EXPECT_TRUE (trash.getChildFile ("files/Mix/Bus.T73Preset").existsAsFile());
    // In the info file's Path line, spaces in the original path are written as %20, so "a b"
    // becomes "a%20b".
    EXPECT_TRUE (trash.getChildFile ("info/Mix.trashinfo").loadFileAsString().contains ("Path=" + lib.root.getFullPathName().replace (" ", "%20") + "/Mix\n"));
    // After its folder is deleted, the listing falls back to the root.
    EXPECT_EQ (s.getListedFolder(), lib.root);

    // A preset: the favourite goes only once the file has gone. A second one of the same name
    // gets its own trash name.
    for (int round = 0; round < 2; ++round)
    {
        lib.recorder.clear();
        const auto doomed = lib.writePreset ("Doomed.T73Preset", 2.0f);
        lib.favourites.add (doomed.getFullPathName());
        s.setDirectory (lib.root);
        s.selectFile (doomed);
        s.requestDelete();
        EXPECT_EQ (lib.recorder.questions, juce::StringArray ("Delete preset 'Doomed'?"));
        EXPECT_FALSE (doomed.exists());
        // The favourite is expected to be gone only after the file itself was removed.
        EXPECT_FALSE (lib.favourites.contains (doomed.getFullPathName()));
    }
    EXPECT_TRUE (trash.getChildFile ("files/Doomed.T73Preset").existsAsFile());
    // The second "Doomed" clashes with the first in the trash, so it lands as "Doomed.2.T73Preset"
    // with an info file of the same name.
    EXPECT_TRUE (trash.getChildFile ("files/Doomed.2.T73Preset").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Doomed.2.T73Preset.trashinfo").existsAsFile());

    // The Default is never deleted.
    lib.recorder.clear();
    // The lower-case file name is still expected to count as the Default preset.
    const auto def = lib.writePreset ("default.T73Preset", 0.0f);
    s.setDirectory (lib.root);
    s.selectFile (def);
    s.requestDelete();
    EXPECT_EQ (lib.recorder.notices, juce::StringArray ("Cannot delete the Default Preset!"));
    EXPECT_TRUE (def.existsAsFile());
    juce::ignoreUnused (preset);
}

TEST (PresetStorage, DeleteWithoutAUsableTrashAsksTwice)
{
    Library lib;
    auto& s = *lib.storage;
    const auto keep = lib.writePreset ("Keep.T73Preset", 1.0f);
    lib.favourites.add (keep.getFullPathName());

    // A file where the trash folder should be: nothing can go to the trash.
    const auto trash = PresetTrash::userTrashFolder();
    // The trash folder is replaced by a regular file, so any move into the trash must fail.
    trash.deleteRecursively();
    trash.getParentDirectory().createDirectory();
    ASSERT_TRUE (trash.replaceWithText ("in the way"));

    lib.recorder.autoConfirm = false;
    s.setDirectory (lib.root);
    s.selectFile (keep);
    s.requestDelete();
    // The first confirmation runs the delete. The move to the trash fails, so a second question is
    // asked and its action is stored in pending.
    lib.recorder.confirmPending();   // "Delete preset 'Keep'?"
    ASSERT_EQ (lib.recorder.questions.size(), 2);
    EXPECT_EQ (lib.recorder.questions[1], "The preset 'Keep' cannot be moved to the trash. Delete it permanently?");
    // Until the second confirmation, both the file and its favourite stay.
    EXPECT_TRUE (keep.existsAsFile()) << "nothing is deleted permanently without the second answer";
    EXPECT_TRUE (lib.favourites.contains (keep.getFullPathName()));

    lib.recorder.confirmPending();
    EXPECT_FALSE (keep.exists());
    EXPECT_FALSE (lib.favourites.contains (keep.getFullPathName()));
    // Removes the file standing in for the trash, so the trash path is not left blocked.
    trash.deleteFile();
}

TEST (PresetStorage, DragAndDropRules)
{
    Library lib;
    auto& s = *lib.storage;
    const auto a = lib.writePreset ("A.T73Preset", 1.0f);
    const auto b = lib.writePreset ("B.T73Preset", 2.0f);
    const auto def = lib.writePreset ("Default.T73Preset", 0.0f);
    const auto outer = lib.root.getChildFile ("Outer"), inner = outer.getChildFile ("Inner");
    inner.createDirectory();
    lib.writePreset ("Outer/Inner/A.T73Preset", 9.0f);
    // OuterLink is a link to Outer, used to name the same folder by another path.
    outer.createSymbolicLink (lib.root.getChildFile ("OuterLink"), true);

    // A folder never goes into itself, with or without Shift, also when named through a link.
    const auto outerDrag = PresetLibrary::describeDraggedFolder (outer);
    // A folder drag is described with kind "dir".
    EXPECT_EQ (outerDrag.getProperty ("kind", {}).toString(), "dir");
    EXPECT_FALSE (s.isInterestedInDragSource (outerDrag, inner));
    EXPECT_FALSE (s.isInterestedInDragSource (outerDrag, outer));
    // Resolving the link shows that OuterLink is Outer itself, so dropping it into Inner is
    // refused too.
    EXPECT_FALSE (s.isInterestedInDragSource (PresetLibrary::describeDraggedFolder (lib.root.getChildFile ("OuterLink")), inner));
    s.itemDropped (outerDrag, inner, true);
    s.itemDropped (outerDrag, inner, false);
    EXPECT_TRUE (outer.isDirectory());
    // Both the copy (true) and the move (false) drops into the folder's own child leave everything
    // where it was.
    EXPECT_FALSE (inner.getChildFile ("Outer").exists());

    // The favourites entry (no folder) cannot be dragged; a Default preset is no drag source.
    EXPECT_TRUE (PresetLibrary::describeDraggedFolder (lib.root.getChildFile ("FAV")).isVoid());
    // Default.T73Preset is refused as a drag source, and a file that is not a preset yields no
    // drag description at all.
    EXPECT_FALSE (s.isInterestedInDragSource (presetDrag ({ def }), inner));
    EXPECT_TRUE (PresetLibrary::describeDraggedPresets ({ lib.root.getChildFile ("notes.txt") }).isVoid());

    // Two presets into a folder that holds one of them: the other moves, the favourite follows.
    lib.favourites.add (b.getFullPathName());
    // Inner already holds an A, so A stays where it is and reports a failure, while B moves and
    // its favourite path follows it.
    s.itemDropped (presetDrag ({ a, b }), inner, false);
    EXPECT_EQ (lib.recorder.failures, juce::StringArray ("Move Preset / Some files could not be moved."));
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_TRUE (inner.getChildFile ("B.T73Preset").existsAsFile());
    EXPECT_FALSE (b.exists());
    EXPECT_TRUE (lib.favourites.contains (inner.getChildFile ("B.T73Preset").getFullPathName()));

    // Folder copy with Shift; moving to where the name exists is refused.
    lib.recorder.clear();
    const auto other = lib.root.getChildFile ("Other");
    other.createDirectory();
    // With Shift (true) the folder is copied, so the original stays in place.
    s.itemDropped (PresetLibrary::describeDraggedFolder (inner), other, true);
    EXPECT_TRUE (other.getChildFile ("Inner/A.T73Preset").existsAsFile());
    EXPECT_TRUE (inner.getChildFile ("A.T73Preset").existsAsFile());
    // The copy just made already sits in Other, so moving Inner there is refused.
    s.itemDropped (PresetLibrary::describeDraggedFolder (inner), other, false);
    EXPECT_EQ (lib.recorder.failures, juce::StringArray ("Move Folder / A folder with the same name already exists here."));

    // Files from outside are copied, never moved.
    lib.recorder.clear();
    const auto external = lib.temp.folder.getChildFile ("External.T73Preset");
    ASSERT_TRUE (a.copyFileTo (external));
    EXPECT_TRUE (s.isInterestedInFileDrag ({ external.getFullPathName() }, other));
    // A drag containing a folder from outside is refused as a whole, even though its other item is
    // a preset.
    EXPECT_FALSE (s.isInterestedInFileDrag ({ external.getFullPathName(), lib.temp.folder.getFullPathName() }, other));
    s.filesDropped ({ external.getFullPathName() }, other);
    EXPECT_TRUE (other.getChildFile ("External.T73Preset").existsAsFile());
    // The outside file is copied in and the source file stays where it was.
    EXPECT_TRUE (external.existsAsFile());
    EXPECT_TRUE (lib.recorder.failures.isEmpty());
}

TEST (PresetStorage, FavouritesListing)
{
    Library lib;
    auto& s = *lib.storage;
    const auto kept = lib.writePreset ("Kept.T73Preset", 1.0f);
    const auto gone = lib.writePreset ("Gone.T73Preset", 2.0f);
    const auto alsoKept = lib.writePreset ("Sub/Also.T73Preset", 3.0f);

    for (const auto& f : { kept, gone, alsoKept })
        s.toggleFavourite (f);

    gone.deleteFile();   // outside the plug-in
    // The favourites view leaves out the file deleted behind the browser's back but keeps its
    // entry. Rows sort by name, so "Also" from Sub comes before "Kept" from the root, whereas path
    // order would put Kept first.
    s.showFavourites();
    EXPECT_EQ (lib.rowNames(), juce::StringArray ({ "Also", "Kept" }));
    EXPECT_TRUE (lib.favourites.contains (gone.getFullPathName()));

    s.toggleFavourite (kept);
    // Toggling again removes the favourite, and the shown rows update at once.
    EXPECT_EQ (lib.rowNames(), juce::StringArray ("Also"));
}

TEST (PresetStorage, LowerCaseExtensionKeepsItsRealFile)
{
    Library lib;
    auto& s = *lib.storage;
    // The extension is lower case, yet the file is still expected to be listed and loaded.
    const auto lower = lib.writePreset ("Sub/take.t73preset", 1.0f);

    s.setDirectory (lower.getParentDirectory());
    EXPECT_EQ (lib.rowNames(), juce::StringArray ("take"));
    ASSERT_TRUE (s.loadPresetFile (lower));
    EXPECT_EQ (s.getCurrentPresetFile(), lower);
    EXPECT_EQ (s.getDisplayedName(), "take");

    // Read back from the state (a browser opened again), it still names the file on disk.
    PresetStorage reopened (lib.processor, lib.root, lib.favourites, lib.recorder, lib.recorder);
    // A second PresetStorage on the same processor reads the name back from the state and still
    // resolves it to the lower-case file.
    EXPECT_EQ (reopened.getCurrentPresetFile(), lower);

    EXPECT_TRUE (s.savePresetToFile (s.getCurrentPresetFile()));
    // Saving rewrites that same file, so the folder still holds a single file and no
    // "take.T73Preset" appears beside it.
    EXPECT_EQ (lower.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST (PresetStorage, SavingClearsTheMarkAndReArmsItsDetectionASecondLater)
{
    Library lib;
    auto& s = *lib.storage;
    // The processor's preset timer ticks every 1000 ms, and the mark is set on both the property
    // and the atomic flag.
    lib.processor.startTimer (PluginProcessor::presetTimerId, 1000);
    lib.processor.setExtraProperty (1, "vd_t73_reddotstate");
    lib.processor.presetModified.store (1);

    s.setDirectory (lib.root);
    ASSERT_TRUE (s.saveAsNewPreset ("Marked"));
    EXPECT_EQ (extra (lib.processor, "vd_t73_reddotstate"), "0");
    EXPECT_EQ (lib.processor.presetModified.load(), 0);
    // A save clears both the mark and the flag and stops the timer, so its interval reads 0.
    EXPECT_EQ (lib.processor.getTimerInterval (PluginProcessor::presetTimerId), 0);
    EXPECT_TRUE (s.takeStateRewritten());
    // takeStateRewritten returns true once and then false: reading the flag also clears it.
    EXPECT_FALSE (s.takeStateRewritten());

    // Running the message loop for 1300 ms, longer than one second, gives the save's delayed
    // re-arm time to run. After it, the timer is back at 1000.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1300);
    EXPECT_EQ (lib.processor.getTimerInterval (PluginProcessor::presetTimerId), 1000);
}

TEST (PresetStorage, MovesAcrossFileSystemsCopyThenRemove)
{
    Library lib;
    // A 1 MiB tmpfs mounted inside the root, so a move there has to cross to another file system.
    ScratchMount other (lib.root.getChildFile ("Other Disk"), "size=1m");

    if (! other.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): the move across file systems is not run";

    const auto preset = lib.writePreset ("Loud.T73Preset", 3.0f);
    lib.writePreset ("Folder/Inside.T73Preset", 4.0f);
    const auto before = snapshot (lib.root);

    lib.storage->itemDropped (presetDrag ({ preset }), other.mountPoint, false);
    lib.storage->itemDropped (PresetLibrary::describeDraggedFolder (lib.root.getChildFile ("Folder")), other.mountPoint, false);

    // Streaming the joined failures shows what was reported if any move failed.
    EXPECT_TRUE (lib.recorder.failures.isEmpty()) << lib.recorder.failures.joinIntoString ("|");
    EXPECT_FALSE (preset.exists());
    EXPECT_FALSE (lib.root.getChildFile ("Folder").exists());
    juce::MemoryBlock moved, inside;
    other.mountPoint.getChildFile ("Loud.T73Preset").loadFileAsData (moved);
    other.mountPoint.getChildFile ("Folder/Inside.T73Preset").loadFileAsData (inside);
    // The moved preset and the file from the moved folder must hold exactly the bytes recorded
    // before the drops.
    EXPECT_EQ (moved, before.at ("Loud.T73Preset"));
    EXPECT_EQ (inside, before.at ("Folder/Inside.T73Preset"));
}
