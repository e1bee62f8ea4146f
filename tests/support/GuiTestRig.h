#pragma once

#include "gui/GuiSeams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Headless GUI testing: painting components into images, PNG snapshots for a person to look at,
    synthetic mouse and key events delivered straight to a component, and seams that record what
    the GUI asked of the system instead of opening windows. */
namespace GuiTestRig
{
/** True when real windows can be opened: a DISPLAY is named and JUCE sees a screen on it. JUCE
    falls back to ":0" when DISPLAY is unset, so a stray server there (without a window manager)
    must not make the real-window tests run outside their script. */
bool hasWindowDisplay();

/** Paints the component (and its children) into an image of its size times scale, the way a
    window with that display scale would. */
juce::Image paint (juce::Component& component, float scale = 1.0f);

/** Writes the image as build/gui-snapshots/<name>.png and returns the file. */
juce::File saveSnapshot (const juce::Image& image, const juce::String& name);

/** Paints and saves in one go. */
juce::Image snapshot (juce::Component& component, const juce::String& name, float scale = 1.0f);

/** Lays images out side by side (left to right, top aligned) on a background, for one PNG. */
juce::Image sideBySide (const std::vector<juce::Image>& images, juce::Colour background, int gap = 4);

/** Stacks images top to bottom (left aligned) on a background, for one PNG. */
juce::Image stacked (const std::vector<juce::Image>& images, juce::Colour background, int gap = 4);

/** Number of pixels whose colour differs from the given one by more than the tolerance in any
    channel. */
int countPixelsDifferentFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8);

/** The same number for pixels close to a colour (within the tolerance in every channel). */
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8);

/** A mouse event at a position local to the component. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                             int numberOfClicks = 1, bool wasDragged = false,
                             juce::Point<float> mouseDownPosition = {-1.0f, -1.0f});

/** Down and up at the same spot. Events go straight to the component; note that
    Component::contains() is false for anything without a window, so framework code that checks
    it on mouse-up (Label's click-to-edit) acts only in a real window. */
void click (juce::Component& component, juce::Point<float> position,
            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

/** Down at from, drags through evenly spaced points to to, up at to. */
void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to,
           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int steps = 10);

/** A double click: the second down carries two clicks and the component's double-click call. */
void doubleClick (juce::Component& component, juce::Point<float> position);

/** Sends keyPressed to the component (and returns what it returned). A text editor answers
    Return and Escape with a posted message: pumpMessages() delivers it. */
bool pressKey (juce::Component& component, const juce::KeyPress& key);

/** Presses the key, then delivers what it posted. */
bool pressKeyAndSettle (juce::Component& component, const juce::KeyPress& key);

/** Types each character as its own key press. */
void typeText (juce::Component& component, const juce::String& text);

/** Runs the message loop for a while, so that posted messages and async calls are delivered. */
void pumpMessages (int milliseconds = 20);

/** The component's accessibility handler, made directly: the framework hands one out only to
    components inside a window. */
std::unique_ptr<juce::AccessibilityHandler> makeAccessibilityHandler (juce::Component& component);

/** Seams that open nothing: they record what was asked, let the test answer menus and alerts,
    and serve a fixed display area and a clock the test moves. */
class FakeSeams : public GuiSeams
{
public:
    struct Alert
    {
        juce::MessageBoxIconType icon;
        juce::String title, message, buttonText;
        std::function<void()> onClosed;
    };

    struct Menu
    {
        juce::PopupMenu menu;
        std::function<void (int)> onResult;
    };

    FakeSeams();

    void showAlert (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&,
                    juce::Component*, std::function<void()>) override;
    void launchDialog (juce::DialogWindow::LaunchOptions&) override;
    void showPopupMenu (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)>) override;
    bool openFile (const juce::File&) override;
    bool openUrl (const juce::URL&) override;
    std::optional<juce::Rectangle<int>> displayUserArea (juce::Point<int>) override;
    juce::uint32 millisecondCounter() override { return milliseconds; }
    juce::Time now() override { return juce::Time (startOfTime.toMilliseconds() + (juce::int64) milliseconds); }

    /** Moves the clock on. */
    void advance (juce::uint32 ms) { milliseconds += ms; }

    /** Chooses the menu item with that ID (0 dismisses) in the last menu shown. */
    void chooseMenuItem (int itemId);

    std::vector<Alert> alerts;
    std::vector<Menu> menus;
    std::vector<juce::Component*> dialogs; ///< the content of each dialog launched
    std::vector<juce::String> dialogTitles;
    std::vector<std::unique_ptr<juce::Component>> ownedDialogContents;
    std::vector<juce::File> openedFiles;
    std::vector<juce::URL> openedUrls;
    std::optional<juce::Rectangle<int>> displayArea{juce::Rectangle<int> (0, 0, 1920, 1080)};
    bool openSucceeds = true;
    juce::uint32 milliseconds = 1000;
    juce::Time startOfTime{2026, 0, 1, 12, 0};

private:
    ScopedOverride scope{*this};
};
} // namespace GuiTestRig
