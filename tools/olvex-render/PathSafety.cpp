/*
 * Tells what a path names and whether an output may be written there. kindOf and identityOf stat
 * the path and so follow links. resolve follows symbolic links on the last component one at a
 * time, while realpath settles the directory part, so a final name that does not exist yet still
 * resolves. checkReplaceable combines these: the resolved target must be missing or a regular file
 * and must match none of the files being read, either by device and inode or by resolved path.
 * describeError turns errno values into short phrases for messages.
 */
#include "PathSafety.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace PathSafety
{
namespace
{
    // Sockets and any other type fall through to Kind::other.
    Kind kindOfMode (mode_t mode)
    {
        if (S_ISREG (mode))
            return Kind::regular;
        if (S_ISDIR (mode))
            return Kind::directory;
        if (S_ISFIFO (mode))
            return Kind::fifo;
        if (S_ISCHR (mode) || S_ISBLK (mode))
            return Kind::device;
        return Kind::other;
    }

    bool realPath (const std::string& path, std::string& result, int& errorNumber)
    {
        char buffer[PATH_MAX];
        if (::realpath (path.c_str(), buffer) == nullptr)
        {
            // errno is kept so that callers can tell a missing directory apart from other
            // failures.
            errorNumber = errno;
            return false;
        }
        result = buffer;
        return true;
    }

    std::string joinPath (const std::string& dir, const std::string& name)
    {
        // The root case avoids a double slash.
        return dir == "/" ? "/" + name : dir + "/" + name;
    }
}   // namespace

juce::String describeKind (Kind kind)
{
    switch (kind)
    {
        case Kind::directory:
            return "a directory";
        case Kind::fifo:
            return "a FIFO";
        case Kind::device:
            return "a device";
        case Kind::missing:
            return "missing";
        case Kind::regular:
            return "a regular file";
        case Kind::other:
            break;
    }
    return "not a regular file";
}

Kind kindOf (const juce::File& file)
{
    struct stat st;
    // Any stat failure is reported as missing, including a permission failure as well as absence.
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return Kind::missing;
    return kindOfMode (st.st_mode);
}

Identity identityOf (const juce::File& file)
{
    Identity id;
    struct stat st;
    // When stat fails, valid stays false and checkReplaceable relies on the path comparison alone.
    if (::stat (file.getFullPathName().toRawUTF8(), &st) == 0)
    {
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.valid = true;
    }
    return id;
}

juce::String resolve (const juce::File& file, juce::File& resolved)
{
    std::string path = file.getFullPathName().toStdString();

    // Linux gives up after 40 links; so does this.
    for (int level = 0; level < 40; ++level)
    {
        const auto slash = path.find_last_of ('/');
        const std::string name = slash == std::string::npos ? path : path.substr (slash + 1);
        // For example, /out/x.wav gives dir /out and name x.wav.
        const std::string dir = slash == std::string::npos || slash == 0 ? "/" : path.substr (0, slash);

        std::string realDir;
        int e = 0;
        if (name.empty() || name == "." || name == "..")
        {
            // The name is itself a directory step: the whole path resolves as a directory.
            if (! realPath (path, realDir, e))
                return "cannot follow " + juce::String (path) + ": " + describeError (e);
            resolved = juce::File (realDir);
            return {};
        }

        // Only the directory must exist; ENOENT and ENOTDIR get their own messages.
        if (! realPath (dir, realDir, e))
        {
            if (e == ENOENT)
                return "directory " + juce::String (dir) + " does not exist";
            if (e == ENOTDIR)
                return juce::String (dir) + " is not a directory";
            return "cannot follow " + juce::String (dir) + ": " + describeError (e);
        }

        struct stat st;
        if (::stat (realDir.c_str(), &st) != 0 || ! S_ISDIR (st.st_mode))
            return juce::String (dir) + " is not a directory";

        const std::string full = joinPath (realDir, name);
        // A name that is missing or is not a link ends the walk. A new output file therefore
        // resolves to realDir/name, and a dangling link resolves to where its target would be.
        if (::lstat (full.c_str(), &st) != 0 || ! S_ISLNK (st.st_mode))
        {
            resolved = juce::File (full);
            return {};
        }

        char target[PATH_MAX];
        const auto length = ::readlink (full.c_str(), target, sizeof (target) - 1);
        if (length <= 0)
            return "cannot read the symbolic link " + juce::String (full);
        target[length] = '\0';
        // A relative target is taken from the link's real directory. A link /data/out/x.wav
        // pointing to ../y.wav continues as /data/out/../y.wav, and realpath then turns its
        // directory part into /data.
        path = target[0] == '/' ? std::string (target) : joinPath (realDir, target);
    }
    return "too many levels of symbolic links in " + file.getFullPathName();
}

juce::String checkReplaceable (const juce::File& target, const std::vector<ReadFile>& reads, juce::File& resolved)
{
    if (auto e = resolve (target, resolved); e.isNotEmpty())
        return e;

    // Differing full paths mean at least one link was followed, and the message then shows where
    // it led.
    const bool viaLink = resolved.getFullPathName() != target.getFullPathName();
    const auto through = viaLink ? " (through links, " + resolved.getFullPathName() + ")" : juce::String();

    const auto kind = kindOf (resolved);
    // Directories, FIFOs and devices are never replaced, only reported.
    if (kind != Kind::missing && kind != Kind::regular)
        return "it is " + describeKind (kind) + through + "; it is left as it is";

    const auto id = identityOf (resolved);
    // Identity catches the same file under another name, such as a hard link. The path comparison
    // covers targets without a readable identity, such as a file not yet created.
    for (const auto& r : reads)
        if ((id.valid && id == r.identity) || resolved == r.resolved)
            return "it is " + r.role + through;

    return {};
}

juce::String describeError (int errorNumber)
{
    switch (errorNumber)
    {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "the file system is read-only";
        case EIO:
            return "input/output error";
        case ENOENT:
            return "no such file or directory";
        case ENOTDIR:
            return "a part of the path is not a directory";
        case EISDIR:
            return "it is a directory";
        case ELOOP:
            return "too many levels of symbolic links";
        case ENAMETOOLONG:
            return "the name is too long";
        case EFBIG:
            return "the file is too large for the file system";
        default:
            break;
    }
    // Any other errno falls back to the system's strerror text.
    return juce::String (std::strerror (errorNumber));
}
}   // namespace PathSafety
