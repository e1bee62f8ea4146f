#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The user-guide PDFs the header's menu opens: English, German and Japanese, each in a dark and
    a print variant. The guides are looked up each time one is asked for, so guides installed
    while the editor is open are found.

    Where they are looked for: on macOS and Windows the shared documents folder
    ("Verndale/T73 Olvex/User Guides"); on Linux the user's data folder
    ($XDG_DATA_HOME/Verndale/T73 Olvex/User Guides, ~/.local/share/... by default) and then the
    system data folders an install puts them in ($XDG_DATA_DIRS, /usr/local/share and /usr/share
    by default). */
class UserGuides
{
public:
    /** The platform's folders. */
    UserGuides();
    /** Only the given folders, the first one being where a user puts guides (tests). */
    explicit UserGuides (std::vector<juce::File> folders);

    /** Menu item IDs of the six guides. */
    static constexpr int firstItemId = 8;
    static constexpr int lastItemId = 13;

    /** "T73 Olvex User Guide-EN_D.pdf" and so on; empty for an ID outside 8 ... 13. */
    static juce::String fileNameFor (int itemId);

    /** The first existing guide file for the ID, or an invalid file when none exists. */
    juce::File find (int itemId) const;

    /** The folder a user is told to put the guides in (the first folder). */
    juce::File userFolder() const { return folders.empty() ? juce::File() : folders.front(); }

    const std::vector<juce::File>& getFolders() const noexcept { return folders; }

    /** The dialog's text when a guide is missing, naming the user folder's full path. */
    juce::String notFoundMessage() const;

    /** The platform's folders, user folder first. */
    static std::vector<juce::File> platformFolders();

private:
    std::vector<juce::File> folders;
};
