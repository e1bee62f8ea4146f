#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The editor's few doors to the operating system: alert boxes, dialog windows, popup menus,
    opening a file or a web address, the display area and the clock. GUI code reaches them only
    through GuiSeams::get(), so that they can be replaced where no display exists (and where a
    modal box or a real menu would stop the process). */
class GuiSeams
{
public:
    virtual ~GuiSeams() = default;

    /** An asynchronous message box with one button; onClosed (may be empty) runs when it is
        dismissed. */
    virtual void showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                            const juce::String& buttonText, juce::Component* associatedComponent,
                            std::function<void()> onClosed) = 0;

    /** Opens a non-modal dialog window from the options (the options own the content). */
    virtual void launchDialog (juce::DialogWindow::LaunchOptions& options) = 0;

    /** Shows a menu; onResult receives the chosen item's ID, or 0 when dismissed. */
    virtual void showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                std::function<void (int)> onResult) = 0;

    /** Opens a file or folder in the application the system assigns to it. */
    virtual bool openFile (const juce::File& file) = 0;
    /** Opens a web address in the default browser. */
    virtual bool openUrl (const juce::URL& url) = 0;

    /** The usable area of the display that holds the given point, or of the main display when
        none does; nothing when there is no display at all. */
    virtual std::optional<juce::Rectangle<int>> displayUserArea (juce::Point<int> near) = 0;

    /** A millisecond counter for timing and double-click detection. */
    virtual juce::uint32 millisecondCounter() = 0;
    /** The wall-clock time. */
    virtual juce::Time now() = 0;

    /** The seams in force: the system's own unless a test has put others in place. */
    static GuiSeams& get();

    /** Puts other seams in place for its lifetime (tests), then restores the previous ones. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (GuiSeams& replacement);
        ~ScopedOverride();

    private:
        GuiSeams* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };
};

/** The real seams: the framework's alert, dialog and menu windows, the system's file and URL
    opening, the desktop's displays and the system clock. */
class SystemGuiSeams : public GuiSeams
{
public:
    void showAlert (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&,
                    juce::Component*, std::function<void()>) override;
    void launchDialog (juce::DialogWindow::LaunchOptions&) override;
    void showPopupMenu (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>) override;
    bool openFile (const juce::File&) override;
    bool openUrl (const juce::URL&) override;
    std::optional<juce::Rectangle<int>> displayUserArea (juce::Point<int>) override;
    juce::uint32 millisecondCounter() override;
    juce::Time now() override;
};
