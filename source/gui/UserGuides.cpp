/*
 * Finds the user-guide PDFs by building a file name from a menu item ID and checking a list of
 * folders in order. The default constructor takes the platform's list; the other takes any list,
 * whose first entry is the folder named in the not-found message. On Linux and BSD the list
 * follows the XDG base-directory variables: the user data folder first, then each system data
 * folder.
 */
#include "UserGuides.h"

namespace
{
const char* const productName = "T73 Olvex";

juce::String guidesSubPath()
{
    return juce::String ("Verndale/") + productName + "/User Guides";
}

#if JUCE_LINUX || JUCE_BSD
/** An XDG base folder from its environment variable, or the default when unset or relative. */
juce::File xdgFolder (const char* variable, const juce::String& fallback)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    // Relative values are ignored and the default is used instead.
    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return juce::File (fallback);
}
#endif
}   // namespace

UserGuides::UserGuides() :
    UserGuides (platformFolders())
{
}

UserGuides::UserGuides (std::vector<juce::File> foldersToUse) :
    folders (std::move (foldersToUse))
{
}

std::vector<juce::File> UserGuides::platformFolders()
{
    std::vector<juce::File> result;

#if JUCE_LINUX || JUCE_BSD
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    result.push_back (xdgFolder ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName()).getChildFile (guidesSubPath()));

    auto dataDirs = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_DIRS", {});
    // An unset or blank variable falls back to the two usual system folders.
    if (dataDirs.trim().isEmpty())
        dataDirs = "/usr/local/share:/usr/share";

    // Entries keep their order; empty or relative ones, as from "::" or a bare name, are skipped.
    for (const auto& dir : juce::StringArray::fromTokens (dataDirs, ":", {}))
        if (dir.isNotEmpty() && juce::File::isAbsolutePath (dir))
            result.push_back (juce::File (dir).getChildFile (guidesSubPath()));
#else
    result.push_back (juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getChildFile (guidesSubPath()));
#endif

    return result;
}

juce::String UserGuides::fileNameFor (int itemId)
{
    static const char* const suffixes[] = { "EN_D.pdf", "EN.pdf", "DE_D.pdf", "DE.pdf", "JA_D.pdf", "JA.pdf" };

    if (itemId < firstItemId || itemId > lastItemId)
        return {};

    // The ID is an index into the suffixes counted from firstItemId: ID 11 gives index 3, the
    // DE.pdf name.
    return juce::String (productName) + " User Guide-" + suffixes[itemId - firstItemId];
}

juce::File UserGuides::find (int itemId) const
{
    const auto name = fileNameFor (itemId);
    if (name.isEmpty())
        return {};

    // The first folder holding the file wins, so a user's copy comes before a system one.
    for (const auto& folder : folders)
    {
        const auto candidate = folder.getChildFile (name);
        if (candidate.existsAsFile())
            return candidate;
    }

    return {};
}

juce::String UserGuides::notFoundMessage() const
{
    return "User Guide PDF not found on this machine.\n\nRun the installer to stage the PDFs, or place the files at:\n" + userFolder().getFullPathName() + "/";
}
