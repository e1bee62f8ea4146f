/*
 * Implements the no-replace file operations twice: with POSIX calls (stat, lstat, realpath, link,
 * rename, and renameat2 on Linux) everywhere but Windows, and with JUCE File calls on Windows. The
 * shared part builds copies and moves on top of these. copyFileNoReplace copies into a hidden
 * temporary sibling and renames it into place with renameNoReplace. copyFolderNoReplace recurses
 * with it and recreates links as links. moveNoReplace renames first and falls back to
 * copy-then-delete only across file systems. On POSIX, moveNoReplace reads the errno that
 * renameNoReplace leaves, so nothing may run between the two calls.
 */
#include "FileSafety.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileSafety
{
#if ! JUCE_WINDOWS
namespace
{
    const char* raw (const juce::File& f)
    {
        return f.getFullPathName().toRawUTF8();
    }
}   // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    // stat follows links, so a link to a regular file counts as one.
    return ::stat (raw (file), &info) == 0 && S_ISREG (info.st_mode);
}

bool isLink (const juce::File& file)
{
    struct stat info
    {
    };
    // lstat examines the link entry itself, not what it points to.
    return ::lstat (raw (file), &info) == 0 && S_ISLNK (info.st_mode);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat ia
    {
    }, ib {};
    // The device and inode pair identifies one file, whatever its spelling or the links leading to
    // it.
    return ::stat (raw (a), &ia) == 0 && ::stat (raw (b), &ib) == 0 && ia.st_dev == ib.st_dev && ia.st_ino == ib.st_ino;
}

juce::File resolved (const juce::File& file)
{
    // realpath needs an existing path: resolve the longest existing ancestor, keep the rest.
    juce::StringArray missing;
    auto existing = file;

    // Stops at the file-system root, whose parent is itself.
    while (! existing.exists() && existing.getParentDirectory() != existing)
    {
        // Inserting at the front keeps the names in path order: for /a/b/c with only /a existing,
        // missing becomes {b, c}.
        missing.insert (0, existing.getFileName());
        existing = existing.getParentDirectory();
    }

    char buffer[PATH_MAX] {};

    // When realpath fails, the path is returned as given.
    if (::realpath (raw (existing), buffer) == nullptr)
        return file;

    auto result = juce::File (juce::String::fromUTF8 (buffer));

    for (const auto& part : missing)
        result = result.getChildFile (part);

    return result;
}

bool renameNoReplace (const juce::File& source, const juce::File& target)
{
#if JUCE_LINUX && defined(RENAME_NOREPLACE)
    if (::renameat2 (AT_FDCWD, raw (source), AT_FDCWD, raw (target), RENAME_NOREPLACE) == 0)
        return true;

    // Only EINVAL and ENOSYS (flag or call unsupported) fall through to the fallbacks; any other
    // error, EEXIST included, is final, and errno stays set for moveNoReplace.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif

    // A hard link fails when the target exists; folders and file systems without links fall back
    // to a checked rename.
    if (isRegularFile (source) && ! isLink (source))
    {
        // After the link both names share one file, and unlinking the source completes the rename.
        // If that unlink fails, the comma expression removes the new link and yields false.
        if (::link (raw (source), raw (target)) == 0)
            return ::unlink (raw (source)) == 0 || (::unlink (raw (target)), false);

        // Other link failures, such as a target on another device, move on to the checked rename
        // below.
        if (errno == EEXIST)
            return false;
    }

    struct stat info
    {
    };

    // lstat makes even a dangling link at the target count as an existing entry.
    if (::lstat (raw (target), &info) == 0)
        return false;

    return ::rename (raw (source), raw (target)) == 0;
}

bool renameSameFile (const juce::File& source, const juce::File& target)
{
    // rename runs only when both names identify one file, so it cannot replace some other file.
    return isSameFile (source, target) && ::rename (raw (source), raw (target)) == 0;
}

#else

bool renameSameFile (const juce::File& source, const juce::File& target)
{
    // JUCE deletes nothing when the two names differ only in case on such a system.
    return isSameFile (source, target) && source.moveFileTo (target);
}

bool isRegularFile (const juce::File& file)
{
    return file.existsAsFile();
}
bool isLink (const juce::File& file)
{
    return file.isSymbolicLink();
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Both must exist, since a missing file has no identifier to compare.
    return a.exists() && b.exists() && a.getFileIdentifier() == b.getFileIdentifier();
}

juce::File resolved (const juce::File& file)
{
    return file.getLinkedTarget();
}

bool renameNoReplace (const juce::File& source, const juce::File& target)
{
    // MoveFileEx without MOVEFILE_REPLACE_EXISTING refuses an existing target.
    return ! target.exists() && source.moveFileTo (target);
}
#endif

bool isInsideOrSame (const juce::File& child, const juce::File& folder)
{
    const auto c = resolved (child), f = resolved (folder);
    return c == f || c.isAChildOf (f);
}

bool copyFileNoReplace (const juce::File& source, const juce::File& target)
{
    if (target.exists() || isLink (target) || ! isRegularFile (source))
        return false;

    // The leading dot hides the temporary, and the random suffix keeps attempts apart:
    // "Lead.T73Preset" might go through ".Lead.T73Preset.copy4821".
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".copy" + juce::String (juce::Random::getSystemRandom().nextInt (1000000)));

    // A partly written temporary is deleted so that a failed copy leaves nothing behind.
    if (! source.copyFileTo (temporary))
    {
        temporary.deleteFile();
        return false;
    }

    // If the target appeared meanwhile, the rename refuses and the temporary is removed.
    if (! renameNoReplace (temporary, target))
    {
        temporary.deleteFile();
        return false;
    }

    return true;
}

bool copyFolderNoReplace (const juce::File& source, const juce::File& target)
{
    if (target.exists() || isLink (target) || ! source.isDirectory() || ! target.createDirectory())
        return false;

    bool ok = true;

    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& child = entry.getFile();
        const auto dest = target.getChildFile (child.getFileName());

        // Checked before isDirectory, which follows links; a linked folder is recreated as a link,
        // never entered.
        if (isLink (child))
            ok = child.getLinkedTarget().createSymbolicLink (dest, false) && ok;
        else if (child.isDirectory())
            ok = copyFolderNoReplace (child, dest) && ok;
        else
            ok = copyFileNoReplace (child, dest) && ok;
    }

    return ok;
}

bool moveNoReplace (const juce::File& source, const juce::File& target)
{
    // isLink lets a dangling link be moved, since exists() follows it.
    if (target.exists() || isLink (target) || ! (source.exists() || isLink (source)))
        return false;

    // Across file systems renameNoReplace fails with errno EXDEV, which the POSIX check below
    // reads; only that case goes on to copying.
    if (renameNoReplace (source, target))
        return true;

#if ! JUCE_WINDOWS
    // Only another file system is worth a copy; any other refusal stands.
    if (errno != EXDEV)
        return false;
#endif

    // Checked again because a rename may have failed because the target had appeared.
    if (target.exists())
        return false;

    // Another file system: copy, then remove the source only when the copy is complete.
    if (source.isDirectory() && ! isLink (source))
    {
        if (! copyFolderNoReplace (source, target))
        {
            // The partial copy is removed, so a failed move leaves the source whole and no target.
            target.deleteRecursively (false);
            return false;
        }

        // The copy is complete here, so the result depends only on removing the source.
        return source.deleteRecursively (false);
    }

    return copyFileNoReplace (source, target) && source.deleteFile();
}

bool containsAnything (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        juce::ignoreUnused (entry);
        return true;
    }

    return false;
}

juce::Array<juce::File> findFilesRecursively (const juce::File& folder, const juce::String& wildcard)
{
    juce::Array<juce::File> found;

    // The iterator is not recursive; descending by hand is what lets linked folders be skipped.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& child = entry.getFile();

        if (entry.isDirectory())
        {
            if (! isLink (child))
                found.addArray (findFilesRecursively (child, wildcard));
        }
        else if (child.getFileName().matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive()))
        {
            found.add (child);
        }
    }

    return found;
}
}   // namespace FileSafety
