/*
 * Writes a file through a hidden temporary file beside its target and turns it into the target by
 * rename only once the data is complete and on disk. create opens the temporary file exclusively
 * and records its path in a fixed slot table. Stream writes through the raw descriptor and keeps
 * the first errno. commit runs fsync, compares the size on disk with bytesWritten, closes the file
 * and renames it. discard and the destructor remove an unfinished temporary file, and removeAllNow
 * unlinks every path still in the table from a signal handler.
 */
#include "TemporarySibling.h"

#include "PathSafety.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The temporary files a signal handler may have to remove, in plain memory it can read without
// allocating or locking: a slot's path is complete before its state says so.
constexpr int numSlots = 320;   // more than the most files rendered at once (-j 256) and a preset
// A fixed-size record that needs no allocation: the path is copied in before state becomes 2, so a
// reader that sees 2 finds a complete path.
struct Slot
{
    std::atomic<int> state { 0 };   // 0 free, 1 being filled or emptied, 2 holds a path
    char path[PATH_MAX];
};
Slot slots[numSlots];

// Takes the first free slot by swapping 0 for 1, copies the UTF-8 path with its terminator, then
// publishes it as 2. It returns -1 when the path is PATH_MAX bytes or longer or every slot is
// taken.
int claimSlot (const juce::String& path)
{
    const auto utf8 = path.toStdString();
    if (utf8.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < numSlots; ++i)
    {
        int expected = 0;
        if (slots[i].state.compare_exchange_strong (expected, 1))
        {
            std::memcpy (slots[i].path, utf8.c_str(), utf8.size() + 1);
            slots[i].state.store (2);
            return i;
        }
    }
    return -1;
}

// -1 means no slot was claimed and is ignored.
void releaseSlot (int slot)
{
    if (slot >= 0)
    {
        slots[slot].state.store (1);
        slots[slot].state.store (0);
    }
}

// Process-wide, so names made by different threads differ; the pid in the name keeps processes
// apart.
std::atomic<unsigned> nameCounter { 0 };
}   // namespace

// Touches only atomics, fixed arrays and unlink, so nothing allocates or locks.
void TemporarySibling::removeAllNow() noexcept
{
    for (auto& s : slots)
        if (s.state.load() == 2)
            ::unlink (s.path);
}

//==============================================================================
class TemporarySibling::Stream : public juce::OutputStream
{
public:
    explicit Stream (TemporarySibling& owner) :
        file (owner)
    {
    }

    // Loops until every byte is out: EINTR retries, a zero-byte write is taken as a full disk, and
    // any other failure stores errno, after which every write and seek fails at once.
    bool write (const void* data, size_t numBytes) override
    {
        if (file.writeError != 0 || file.fd < 0)
            return false;

        auto* bytes = static_cast<const char*> (data);
        while (numBytes > 0)
        {
            const auto n = ::write (file.fd, bytes, numBytes);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                file.writeError = errno;
                return false;
            }
            if (n == 0)
            {
                file.writeError = ENOSPC;
                return false;
            }
            bytes += n;
            numBytes -= (size_t) n;
            position += n;
        }
        // Keeps the furthest byte reached, so a seek back to patch a header does not shrink it.
        // Example: after 10,000 bytes, seek to 4 and write 4 more; position is 8, and bytesWritten
        // stays 10,000.
        file.bytesWritten = juce::jmax (file.bytesWritten, position);
        return true;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        if (file.writeError != 0 || file.fd < 0)
            return false;
        // A failed seek is kept in writeError like a failed write, so commit reports it.
        if (::lseek (file.fd, (off_t) newPosition, SEEK_SET) < 0)
        {
            file.writeError = errno;
            return false;
        }
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }
    // Writes go straight to the descriptor, so there is nothing to flush; durability comes from
    // the fsync in commit.
    void flush() override {}

private:
    TemporarySibling& file;
    juce::int64 position = 0;
};

//==============================================================================
TemporarySibling::~TemporarySibling()
{
    discard();
}

juce::String TemporarySibling::failure (const juce::String& reason) const
{
    return "cannot write " + target.getFullPathName() + ": " + reason;
}

juce::String TemporarySibling::create (const juce::File& targetFile)
{
    // Any earlier temporary file is removed first, so one object can be used for several files in
    // turn.
    discard();
    target = targetFile;
    writeError = 0;
    bytesWritten = 0;

    // Hidden, beside the target so the final rename stays on one file system; the name kept short
    // enough for any file system.
    const auto dir = target.getParentDirectory();
    // Example: target "mix.wav" in process 4321 gives ".mix.wav.olvex-4321-0.tmp", with the
    // counter rising on later calls; only the first 48 characters of the name are used.
    const auto base = "." + target.getFileName().substring (0, 48) + ".olvex-" + juce::String ((int) ::getpid()) + "-";

    struct stat existing;
    const bool replacing = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto path = dir.getChildFile (base + juce::String (nameCounter.fetch_add (1)) + ".tmp").getFullPathName();
        // O_EXCL and O_NOFOLLOW make the open fail rather than reuse or follow an existing name.
        // EEXIST moves on to the next counter value, up to 100 tries; any other error ends create.
        const int f = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (f < 0)
        {
            if (errno == EEXIST)
                continue;
            return failure (PathSafety::describeError (errno));
        }

        // When claimSlot returns -1, create still succeeds, but removeAllNow cannot see this file.
        fd = f;
        tempPath = path;
        slot = claimSlot (path);

        // A replaced file keeps its permissions.
        if (replacing)
            (void) ::fchmod (fd, existing.st_mode & 07777);
        return {};
    }
    return failure ("cannot make a temporary file in " + dir.getFullPathName());
}

// A writeError of 0 means the encoder gave up without the disk reporting an error.
juce::String TemporarySibling::describeWriteError() const
{
    return failure (writeError != 0 ? PathSafety::describeError (writeError) : juce::String ("the encoder failed"));
}

std::unique_ptr<juce::OutputStream> TemporarySibling::createStream()
{
    return std::make_unique<Stream> (*this);
}

juce::String TemporarySibling::commit()
{
    if (fd < 0)
        return failure ("nothing was written");

    juce::String error;
    // A stored write error comes first, then fsync, then the size check; the first failure skips
    // the rest.
    if (writeError != 0)
        error = PathSafety::describeError (writeError);
    else if (::fsync (fd) != 0)
        error = PathSafety::describeError (errno);
    else
    {
        struct stat st;
        if (::fstat (fd, &st) != 0)
            error = PathSafety::describeError (errno);
        else if ((juce::int64) st.st_size != bytesWritten)
            error = "the file on disk has " + juce::String ((juce::int64) st.st_size) + " bytes where " + juce::String (bytesWritten) + " were written";
    }

    // fd becomes -1 only after a successful close.
    if (error.isEmpty() && ::close (fd) != 0)
        error = PathSafety::describeError (errno);
    else if (error.isEmpty())
        fd = -1;

    if (error.isEmpty() && ::rename (tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = PathSafety::describeError (errno);

    // Any failure removes the temporary file and leaves the target as it was. On success the
    // temporary name no longer exists, so its slot and tempPath are cleared and a later discard
    // removes nothing.
    if (error.isNotEmpty())
    {
        discard();
        return failure (error);
    }

    // The rename itself reaches the disk with the directory.
    releaseSlot (slot);
    slot = -1;
    tempPath.clear();
    // A directory that cannot be opened or synced does not fail the commit.
    const int dirFd = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        (void) ::fsync (dirFd);
        ::close (dirFd);
    }
    return {};
}

// Each step checks its own state, so a second call, or a call on an object never created, does
// nothing.
void TemporarySibling::discard() noexcept
{
    if (fd >= 0)
    {
        ::close (fd);
        fd = -1;
    }
    if (tempPath.isNotEmpty())
    {
        ::unlink (tempPath.toRawUTF8());
        tempPath.clear();
    }
    releaseSlot (slot);
    slot = -1;
}
