#include "GuiSeams.h"

namespace
{
GuiSeams* overrideSeams = nullptr;
}

GuiSeams& GuiSeams::get()
{
    static SystemGuiSeams systemSeams;
    return overrideSeams != nullptr ? *overrideSeams : systemSeams;
}

GuiSeams::ScopedOverride::ScopedOverride (GuiSeams& replacement)
    : previous (overrideSeams)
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
    return file.startAsProcess();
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
