// olvex-render: runs audio files through the T73 Olvex processor offline. See RenderTool.h.
#include "RenderTool.h"
#include "TemporarySibling.h"
#include "presets/PresetLocations.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> interrupted { false };

extern "C" void onInterrupt (int)
{
    // The first signal only raises a flag: the renderer stops between blocks and removes its
    // unfinished temporary files. A second one does not wait for that.
    if (interrupted.exchange (true))
    {
        TemporarySibling::removeAllNow();
        ::_exit (OlvexRender::exitCancelled);
    }
}
}   // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);

    // A closed pipe on stdout (olvex-render ... | head) fails the writes instead of killing the
    // process in the middle of a file.
    std::signal (SIGPIPE, SIG_IGN);

    // Renders depend on the command line only, never on the user's own Default preset.
    PresetLocations::setStartFromDefaultPreset (false);

    int status = 0;
    {
        // The processor's timers need a message manager; this one needs no display.
        juce::ScopedJuceInitialiser_GUI juce;
        status = OlvexRender::run (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &interrupted);
    }
    return status;
}
