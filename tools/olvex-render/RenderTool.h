#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <ostream>

/** The renderer as a whole: command line in, files out, exit status back. main() only adds the
    JUCE initialiser and Ctrl-C handling, so the tests run exactly this. */
namespace OlvexRender
{
enum ExitStatus
{
    exitSuccess = 0,   // every output was written
    exitFileFailed = 1,   // at least one file was not written
    exitBadCommandLine = 2,
    exitCancelled = 130
};

/** Runs the renderer. Call on the JUCE message thread (it keeps the message loop turning while
    the files render, so the processors' timers run as they do in a host). Summary lines go to
    out; errors, notes and the progress bar to err. */
int run (const juce::StringArray& args, std::ostream& out, std::ostream& err,
         bool showProgress = false, const std::atomic<bool>* cancel = nullptr);
}   // namespace OlvexRender
