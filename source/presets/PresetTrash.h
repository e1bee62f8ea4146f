#pragma once

#include <juce_core/juce_core.h>

/** Moving a preset or folder to the system trash.

    On Linux JUCE's moveToTrash fails when the user has no trash folder yet, and writes no
    ".trashinfo", so the file managers could not restore what it moved. Here the freedesktop.org
    trash of the user ($XDG_DATA_HOME/Trash, ~/.local/share/Trash) is used: its "files" and "info"
    folders are created when missing, the info file is written first (claiming a free name), then
    the item is renamed into "files". An item on another file system than the trash cannot be
    renamed there and is reported as not trashed. Elsewhere JUCE's moveToTrash does the work. */
namespace PresetTrash
{
bool moveToTrash (const juce::File& item);

/** The user's trash folder on Linux (holding "files" and "info"). */
juce::File userTrashFolder();
}   // namespace PresetTrash
