#pragma once

#include <juce_core/juce_core.h>

/** File-system operations the preset library needs, with the guarantees JUCE's own lack:
    moves and copies never replace an existing file (JUCE's delete the target first), "the same
    file" means the same file on disk rather than the same text, and recursive operations never
    descend through a symbolic link (a link to a parent folder would make them loop). */
namespace FileSafety
{
/** A regular file (after following links); false for folders, FIFOs, devices and sockets. */
bool isRegularFile (const juce::File& file);

/** The entry is a symbolic link (not followed). */
bool isLink (const juce::File& file);

/** Both names lead to one and the same file or folder on disk (a case-insensitive file system
    gives two spellings of one name the same identity). False when either does not exist. */
bool isSameFile (const juce::File& a, const juce::File& b);

/** The path with every symbolic link and "." or ".." resolved, for the parts that exist. */
juce::File resolved (const juce::File& file);

/** child lies inside folder, or is it, comparing resolved paths. */
bool isInsideOrSame (const juce::File& child, const juce::File& folder);

/** Renames source to target, failing (and changing nothing) when target exists. */
bool renameNoReplace (const juce::File& source, const juce::File& target);

/** Renames a file or folder to another spelling of its own name (a change of letter case on a
    case-insensitive file system), where target names the source itself. */
bool renameSameFile (const juce::File& source, const juce::File& target);

/** Moves a file or folder to target, never replacing anything. Across file systems a file is
    copied and then removed; a folder is copied without following links and then removed. */
bool moveNoReplace (const juce::File& source, const juce::File& target);

/** Copies a file to target (through a temporary sibling), never replacing anything. */
bool copyFileNoReplace (const juce::File& source, const juce::File& target);

/** Copies a folder tree to target, which must not exist; symbolic links are copied as links
    and never followed. */
bool copyFolderNoReplace (const juce::File& source, const juce::File& target);

/** The folder holds any entry at all, hidden ones included. */
bool containsAnything (const juce::File& folder);

/** Files below folder whose names match the wildcard, all depths, never entering a linked folder. */
juce::Array<juce::File> findFilesRecursively (const juce::File& folder, const juce::String& wildcard);
}   // namespace FileSafety
