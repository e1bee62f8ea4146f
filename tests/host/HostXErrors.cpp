/*
 * Keeps every X error that Xlib reports in one process-wide list under a mutex, since Xlib calls
 * the handler from whichever thread is talking to the server; seen returns a copy taken under the
 * same lock.
 */
#include "HostXErrors.h"

#include <X11/Xlib.h>

#include <mutex>

namespace
{
std::mutex errorsLock;
std::vector<std::string> errors;

int recordError (Display* display, XErrorEvent* event)
{
    // Only local look-ups here: a handler must not send requests to the server.
    char error[128] {}, request[128] {};
    XGetErrorText (display, event->error_code, error, sizeof (error));
    const auto requestCode = std::to_string ((int) event->request_code);
    XGetErrorDatabaseText (display, "XRequest", requestCode.c_str(), requestCode.c_str(), request, sizeof (request));

    std::string text (error);
    // Keeps the error name up to its first space; text with no space stays whole, because find
    // then gives npos.
    text = text.substr (0, text.find (' ')) + " in " + request;
    const std::lock_guard<std::mutex> lock (errorsLock);
    errors.push_back (text);
    return 0;
}
}   // namespace

namespace HostXErrors
{
void installForProcess() { XSetErrorHandler (recordError); }

std::vector<std::string> seen()
{
    const std::lock_guard<std::mutex> lock (errorsLock);
    return errors;
}
}
