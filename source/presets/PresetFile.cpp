/*
 * Reads and writes preset files with a size limit and without leaving partial files behind.
 * Outside Windows, read opens the file non-blocking, checks that the opened descriptor is a
 * regular file within maxBytes, and reads in a loop that notices growth. The writers put the bytes
 * into a fresh hidden sibling and flush it. writeAtomically then renames it over the target, and
 * writeNew hands it to FileSafety::renameNoReplace. On Windows the same three functions rely on
 * the framework's file and temporary-file classes.
 */
#include "PresetFile.h"

#include "FileSafety.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace PresetFile
{
bool hasPresetExtension (const juce::File& file)
{
    return file.hasFileExtension (extension);
}

bool isDefaultPreset (const juce::File& file)
{
    // Case-insensitive, and only the name without its extension is compared.
    return file.getFileNameWithoutExtension().equalsIgnoreCase (defaultName);
}

#if ! JUCE_WINDOWS
namespace
{
    bool writeAll (int fd, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);

        // Loops over partial writes and retries on EINTR; a zero-byte write counts as failure, so
        // the loop cannot spin forever.
        while (size > 0)
        {
            const auto written = ::write (fd, bytes, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            bytes += written;
            size -= (size_t) written;
        }

        return true;
    }

    /** A new hidden sibling holding the bytes, flushed to disk; invalid on failure (nothing left behind). */
    juce::File writeTemporarySibling (const juce::File& target, const juce::MemoryBlock& data)
    {
        const auto folder = target.getParentDirectory();

        // O_EXCL makes each attempt create a new file. A name collision (EEXIST) tries another
        // random suffix, up to 100 times, while any other error gives up.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            // The suffix is the first six of eight zero-padded hex digits of a random int.
            const auto candidate = folder.getChildFile ("." + target.getFileName() + ".tmp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8).substring (0, 6));
            const auto fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;

                return {};
            }

            // fsync comes before close so that the bytes are on disk before any rename points the
            // target at them.
            const bool ok = writeAll (fd, data.getData(), data.getSize()) && ::fsync (fd) == 0;

            // A failed write, flush or close removes the partial temporary.
            if (::close (fd) != 0 || ! ok)
            {
                ::unlink (candidate.getFullPathName().toRawUTF8());
                return {};
            }

            return candidate;
        }

        return {};
    }
}   // namespace

ReadResult read (const juce::File& file)
{
    ReadResult result;
    const auto path = file.getFullPathName();

    if (! FileSafety::isRegularFile (file))
    {
        result.error = "not a regular file";
        return result;
    }

    // Non-blocking, so that a FIFO swapped in after the check does not hang the open.
    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        result.error = "cannot be read";
        return result;
    }

    struct stat info
    {
    };

    // Checked on the opened descriptor, so a path swapped after isRegularFile is still caught.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        result.error = "not a regular file";
    else if (info.st_size > maxBytes)
        result.error = "larger than 1 MB";

    if (result.ok())
    {
        // One byte more than allowed, to notice a file that grew after the size check.
        result.data.setSize ((size_t) info.st_size + 1);
        size_t got = 0;

        for (;;)
        {
            // Reads into the free tail of the buffer until end of file: with st_size 1000 the
            // buffer holds 1001 bytes, and a read returning 0 after 1000 bytes ends the loop.
            const auto n = ::read (fd, static_cast<char*> (result.data.getData()) + got, result.data.getSize() - got);

            if (n < 0 && errno == EINTR)
                continue;

            if (n < 0)
            {
                result.error = "cannot be read";
                break;
            }

            if (n == 0)
                break;

            got += (size_t) n;

            // A full buffer means the file grew. Beyond maxBytes that is an error; otherwise the
            // buffer doubles, capped at maxBytes plus one, so the next fill past the limit is
            // caught.
            if (got == result.data.getSize())
            {
                if ((juce::int64) got > maxBytes)
                {
                    result.error = "larger than 1 MB";
                    break;
                }

                result.data.setSize (juce::jmin ((size_t) maxBytes + 1, got * 2), false);
            }
        }

        // Trims the spare byte, or the unused part of a grown buffer.
        result.data.setSize (got);
    }

    ::close (fd);

    // Any error leaves the data empty.
    if (! result.ok())
        result.data.reset();

    return result;
}

bool writeAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    const auto temporary = writeTemporarySibling (target, data);

    if (temporary == juce::File())
        return false;

    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    return true;
}

bool writeNew (const juce::File& target, const juce::MemoryBlock& data)
{
    const auto temporary = writeTemporarySibling (target, data);

    if (temporary == juce::File())
        return false;

    const bool ok = FileSafety::renameNoReplace (temporary, target);

    // The temporary is removed when the rename fails, so nothing is left behind.
    if (! ok)
        ::unlink (temporary.getFullPathName().toRawUTF8());

    return ok;
}

#else

ReadResult read (const juce::File& file)
{
    ReadResult result;

    if (! FileSafety::isRegularFile (file))
        result.error = "not a regular file";
    else if (file.getSize() > maxBytes)
        result.error = "larger than 1 MB";
    else if (! file.loadFileAsData (result.data))
        result.error = "cannot be read";
    else if ((juce::int64) result.data.getSize() > maxBytes)
        result.error = "larger than 1 MB";

    if (! result.ok())
        result.data.reset();

    return result;
}

bool writeAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    // The data is staged in a hidden temporary beside the target. The TemporaryFile deletes its
    // file when it leaves scope, so a failed write or rename leaves nothing behind.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    return temporary.getFile().replaceWithData (data.getData(), data.getSize()) && temporary.overwriteTargetFileWithTemporary();
}

bool writeNew (const juce::File& target, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    // Unlike writeAtomically, the staged file goes through FileSafety::renameNoReplace rather than
    // the framework's overwrite.
    return temporary.getFile().replaceWithData (data.getData(), data.getSize()) && FileSafety::renameNoReplace (temporary.getFile(), target);
}

#endif
}   // namespace PresetFile
