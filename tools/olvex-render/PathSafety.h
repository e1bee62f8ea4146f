#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>
#include <vector>

/** What the renderer checks about a path before it reads from it or replaces it: the file a path
    finally names (every symbolic link followed), what kind of file that is, and whether it is one
    of the files the run reads. */
namespace PathSafety
{
enum class Kind
{
    missing,
    regular,
    directory,
    fifo,
    device,
    other   // sockets and the like
};

/** "a directory", "a FIFO", "a device", "not a regular file". */
juce::String describeKind (Kind kind);

/** The kind of what the path names, following symbolic links. */
Kind kindOf (const juce::File& file);

/** The same file on disk (device and inode), so hard links and bind mounts are seen through too. */
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;

    bool operator== (const Identity& other) const noexcept
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};

Identity identityOf (const juce::File& file);

/** Follows every level of symbolic links, in the directories and in the name itself, to the path
    that is finally read or written; the last name need not exist. Returns an error text or "". */
juce::String resolve (const juce::File& file, juce::File& resolved);

/** A file the run reads: its path as resolved and its identity. */
struct ReadFile
{
    juce::File resolved;
    Identity identity;
    juce::String role;   // "an input file", "the --preset file"
};

/** Checks a path the run is about to replace (an output, a saved preset): it must not be a file the
    run reads, nor a directory, FIFO, device or other special file, whether named directly or through
    links, and its directory must exist. Sets resolved to the path that is to be written.
    Returns an error text (a reason, without the path) or "". */
juce::String checkReplaceable (const juce::File& target, const std::vector<ReadFile>& reads, juce::File& resolved);

/** A short reason for a failed system call: "the disk is full", "permission denied", ... */
juce::String describeError (int errorNumber);
}   // namespace PathSafety
