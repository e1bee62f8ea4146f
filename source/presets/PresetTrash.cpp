/*
 * Moves a file or folder into the user's freedesktop.org trash on Linux and BSD, and hands the job
 * to JUCE's own trash call on other platforms. moveToTrash finds the trash through userTrashFolder
 * and creates its folders with makeFolder. It then claims a free name by creating the ".trashinfo"
 * file exclusively, with text from encodedPath and deletionDate. Only after that does it rename
 * the item into "files". When a step fails after the info file exists, that info file is deleted
 * again, so no info file is left behind without a trashed item.
 */
#include "PresetTrash.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PresetTrash
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** The path as the trash specification wants it: percent-encoded UTF-8, "/" kept. */
    juce::String encodedPath (const juce::String& path)
    {
        juce::String result;
        const auto utf8 = path.toRawUTF8();

        for (size_t i = 0; utf8[i] != 0; ++i)
        {
            const auto c = (unsigned char) utf8[i];

            // Bytes of 0x80 and above are always escaped, so multi-byte characters are encoded
            // byte by byte: "é" (UTF-8 C3 A9) becomes "%C3%A9", and a space becomes "%20".
            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
                result += (char) c;
            else if (juce::String ("/-_.~").containsChar ((juce::juce_wchar) c))
                result += (char) c;
            else
                result += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return result;
    }

    juce::String deletionDate()
    {
        const auto now = std::time (nullptr);
        std::tm local {};
        ::localtime_r (&now, &local);
        char text[32] {};
        // Local time with no zone suffix, in the "YYYY-MM-DDThh:mm:ss" layout.
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    bool makeFolder (const juce::File& folder)
    {
        // An existing directory counts as success, so this can run on every call; new folders get
        // mode 0700.
        return ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || (errno == EEXIST && folder.isDirectory());
    }
}   // namespace

juce::File userTrashFolder()
{
    // A relative or unset XDG_DATA_HOME is ignored and the home fallback is used.
    if (const auto* value = std::getenv ("XDG_DATA_HOME"); value != nullptr && juce::File::isAbsolutePath (value))
        return juce::File (juce::String::fromUTF8 (value)).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

bool moveToTrash (const juce::File& item)
{
    struct stat itemInfo
    {
    };

    // lstat checks a symlink itself, not its target; a missing item fails before any trash folder
    // is created.
    if (::lstat (item.getFullPathName().toRawUTF8(), &itemInfo) != 0)
        return false;

    const auto trash = userTrashFolder();
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");

    if (! trash.getParentDirectory().createDirectory() || ! makeFolder (trash) || ! makeFolder (files) || ! makeFolder (info))
        return false;

    const auto contents = "[Trash Info]\nPath=" + encodedPath (item.getFullPathName()) + "\nDeletionDate=" + deletionDate() + "\n";

    const auto baseName = item.getFileNameWithoutExtension(), extension = item.getFileExtension();

    // Gives up after 9999 candidate names.
    for (int n = 1; n < 10000; ++n)
    {
        // The first try keeps the name; later tries number it, so "Lead.xml" becomes "Lead.2.xml",
        // then "Lead.3.xml".
        const auto name = n == 1 ? item.getFileName() : baseName + "." + juce::String (n) + extension;
        const auto infoFile = info.getChildFile (name + ".trashinfo");

        // The info file claims the name: created exclusively, so two deleters never share one.
        const auto fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        const auto* text = contents.toRawUTF8();
        const auto size = std::strlen (text);
        const bool written = ::write (fd, text, size) == (ssize_t) size;
        ::close (fd);

        const auto destination = files.getChildFile (name);
        struct stat destinationInfo
        {
        };
        // A "files" entry can exist without a matching info file, so the destination is checked
        // too before the rename.
        const bool taken = ::lstat (destination.getFullPathName().toRawUTF8(), &destinationInfo) == 0;

        if (written && ! taken && ::rename (item.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            return true;

        infoFile.deleteFile();

        // When only the destination name was taken, the loop moves on to the next number.
        if (! written || ! taken)
            return false;   // a write or rename failure (another file system, permissions)
    }

    return false;
}

#else

juce::File userTrashFolder()
{
    // Outside Linux and BSD there is no such folder, so an invalid file is returned.
    return {};
}

bool moveToTrash (const juce::File& item)
{
    return item.moveToTrash();
}

#endif
}   // namespace PresetTrash
