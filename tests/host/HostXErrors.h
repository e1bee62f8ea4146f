#pragma once

#include <string>
#include <vector>

/** What a desktop host does with Xlib's error reporting, for the test host that loads plug-ins.

    X errors arrive asynchronously, and some are part of normal life on a shared display: a client
    that asks about another client's window (the window manager's frame, the host's window that
    holds a plug-in) can find it destroyed between two requests, and gets BadWindow. Xlib's default
    handler prints the error and exits the process, so desktop toolkits replace it for the whole
    life of the process (JUCE's own applications, GTK and Qt all do). A plug-in's JUCE does not: it
    leaves that to its host. A test host built on ScopedJuceInitialiser_GUI rather than a
    JUCEApplication gets no handler from JUCE either, so it installs one here, once, before any
    window is opened, and keeps it until the process ends. */
namespace HostXErrors
{
/** Installs a handler that records each error and lets the process go on. */
void installForProcess();

/** The errors seen so far, each as "BadWindow in X_QueryTree". */
std::vector<std::string> seen();
}
