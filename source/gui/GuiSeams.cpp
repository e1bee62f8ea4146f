/*
 * Switches between the system seams and a test replacement, and implements the system ones on top
 * of the framework. get returns the replacement while a ScopedOverride lives, else a
 * function-local SystemGuiSeams. Overrides nest, each restoring the one before it, so they must
 * end in reverse order of creation.
 */
#include "GuiSeams.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
GuiSeams* overrideSeams = nullptr;
}

GuiSeams& GuiSeams::get()
{
    static SystemGuiSeams systemSeams;
    return overrideSeams != nullptr ? *overrideSeams : systemSeams;
}

GuiSeams::ScopedOverride::ScopedOverride (GuiSeams& replacement) :
    previous (overrideSeams)
{
    overrideSeams = &replacement;
}

GuiSeams::ScopedOverride::~ScopedOverride()
{
    overrideSeams = previous;
}

void SystemGuiSeams::showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                const juce::String& buttonText, juce::Component* associatedComponent,
                                std::function<void()> onClosed)
{
    // With no onClosed no callback is passed at all, and the box's result is ignored.
    auto callback = onClosed ? juce::ModalCallbackFunction::create ([onClosed] (int)
                                                                    { onClosed(); })
                             : nullptr;
    juce::AlertWindow::showMessageBoxAsync (icon, title, message, buttonText, associatedComponent, callback);
}

void SystemGuiSeams::launchDialog (juce::DialogWindow::LaunchOptions& options)
{
    options.launchAsync();
}

void SystemGuiSeams::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                    std::function<void (int)> onResult)
{
    juce::PopupMenu (menu).showMenuAsync (options, std::move (onResult));
}

bool SystemGuiSeams::openFile (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    // The desktop's opener only, the path as one argument: JUCE's startAsProcess runs a file that
    // carries the executable bit, and hands the path to a shell with only its spaces escaped.
    const auto path = file.getFullPathName().toStdString();
    // True once this fork succeeds; whether xdg-open exists or succeeds is not checked.
    const pid_t child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // A grandchild runs the opener, so that nothing waits for it and no zombie is left.
        ::setsid();
        // The intermediate child ends at once with _exit, which also ends the grandchild if execvp
        // fails; neither runs the host's atexit handlers or static destructors.
        if (::fork() == 0)
        {
            const char* const argv[] = { "xdg-open", path.c_str(), nullptr };
            ::execvp (argv[0], const_cast<char* const*> (argv));
        }
        ::_exit (0);
    }

    // Only the intermediate child is waited for, so this returns promptly and leaves no zombie
    // behind.
    int status = 0;
    ::waitpid (child, &status, 0);
    return true;
#else
    return file.startAsProcess();
#endif
}

bool SystemGuiSeams::openUrl (const juce::URL& url)
{
    return url.launchInDefaultBrowser();
}

std::optional<juce::Rectangle<int>> SystemGuiSeams::displayUserArea (juce::Point<int> near)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForPoint (near))
        return display->userArea;

    if (const auto* primary = displays.getPrimaryDisplay())
        return primary->userArea;

    return std::nullopt;
}

juce::uint32 SystemGuiSeams::millisecondCounter()
{
    return juce::Time::getMillisecondCounter();
}

juce::Time SystemGuiSeams::now()
{
    return juce::Time::getCurrentTime();
}
