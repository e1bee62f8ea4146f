#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A temporary file in the target's own directory that becomes the target only when it is complete:
    written through a stream that reports every failed write, flushed to the disk with fsync, its
    size checked against what was written, then renamed over the target. Until then the target is
    untouched, and the temporary file is removed whenever commit() is not reached, also when the
    process is interrupted (see removeAllNow()). */
class TemporarySibling
{
public:
    TemporarySibling() = default;
    ~TemporarySibling();

    TemporarySibling (const TemporarySibling&) = delete;
    TemporarySibling& operator= (const TemporarySibling&) = delete;

    /** Creates the temporary file beside target (a resolved path). Returns an error text or "". */
    juce::String create (const juce::File& target);

    /** A stream writing into the temporary file (it does not own the file, so a writer may delete
        it). Its failures are kept and reported by commit(). */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Flushes, checks and renames the temporary file onto the target. Returns an error text or "". */
    juce::String commit();

    /** Why a write into the stream failed ("cannot write TARGET: the disk is full"). */
    juce::String describeWriteError() const;

    /** Removes the temporary file now (also done by the destructor). */
    void discard() noexcept;

    const juce::File& getTarget() const noexcept { return target; }
    juce::File getTemporaryFile() const { return juce::File (tempPath); }

    /** Unlinks every temporary file still open in this process. Safe to call from a signal handler. */
    static void removeAllNow() noexcept;

private:
    class Stream;

    juce::String failure (const juce::String& reason) const;

    juce::File target;
    juce::String tempPath;
    int fd = -1;
    int slot = -1;
    int writeError = 0;   // the first errno a write or seek met
    juce::int64 bytesWritten = 0;   // the furthest byte written
};
