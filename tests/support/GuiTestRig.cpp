/*
 * Lets GUI tests run without windows. Components are painted into images that can be saved as
 * PNGs, combined into one picture, and checked by counting pixels near to or away from a colour.
 * Synthetic mouse and key events are built and passed straight to a component's handlers, and
 * pumpMessages runs the message loop so that anything they posted is delivered. FakeSeams stands
 * in for the GUI's system calls, recording each alert, dialog, menu and opened file or URL so that
 * a test can inspect and answer them.
 */
#include "GuiTestRig.h"

#include <cstdlib>

namespace GuiTestRig
{
juce::Image paint (juce::Component& component, float scale)
{
    // Sizes are rounded and kept at least one pixel: a 200 by 0 component at scale 1.5 gives a 300
    // by 1 image, and the transform lets the component paint in its own coordinates.
    const int w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, w, h, true);

    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::File (OLVEX_BINARY_DIR).getChildFile ("gui-snapshots");
    dir.createDirectory();

    const auto file = dir.getChildFile (name + ".png");
    // Deleting first makes the new PNG replace the old one, since a JUCE FileOutputStream on an
    // existing file writes after its current end.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // If the file cannot be opened, nothing is written but the file is still returned.
    if (out.openedOk())
        png.writeImageToStream (image, out);

    return file;
}

juce::Image snapshot (juce::Component& component, const juce::String& name, float scale)
{
    auto image = paint (component, scale);
    saveSnapshot (image, name);
    return image;
}

juce::Image sideBySide (const std::vector<juce::Image>& images, juce::Colour background, int gap)
{
    // Width is a gap before and after every image, and height is the tallest image plus a gap
    // above and below: two 100 by 50 images with gap 4 give 212 by 58.
    int w = gap, h = 0;
    for (const auto& im : images)
    {
        w += im.getWidth() + gap;
        h = juce::jmax (h, im.getHeight());
    }

    juce::Image out (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h + 2 * gap), true);
    juce::Graphics g (out);
    g.fillAll (background);

    int x = gap;
    for (const auto& im : images)
    {
        g.drawImageAt (im, x, gap);
        x += im.getWidth() + gap;
    }

    return out;
}

juce::Image stacked (const std::vector<juce::Image>& images, juce::Colour background, int gap)
{
    // This mirrors sideBySide: three images 30 wide and 20 high with gap 4 give 38 by 76.
    int w = 0, h = gap;
    for (const auto& im : images)
    {
        w = juce::jmax (w, im.getWidth());
        h += im.getHeight() + gap;
    }

    juce::Image out (juce::Image::ARGB, juce::jmax (1, w + 2 * gap), juce::jmax (1, h), true);
    juce::Graphics g (out);
    g.fillAll (background);

    int y = gap;
    for (const auto& im : images)
    {
        g.drawImageAt (im, gap, y);
        y += im.getHeight() + gap;
    }

    return out;
}

static bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

int countPixelsDifferentFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // Clipping to the image keeps getPixelAt inside it, so an area larger than the image counts
    // only its overlap.
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (!isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;
    return count;
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const auto clipped = area.getIntersection (image.getBounds());
    // Near pixels are those of the clipped area not counted as different: a 10 by 10 area with 30
    // differing pixels gives 70.
    return clipped.getWidth() * clipped.getHeight() - countPixelsDifferentFrom (image, clipped, colour, tolerance);
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                             int numberOfClicks, bool wasDragged, juce::Point<float> mouseDownPosition)
{
    const auto now = juce::Time::getCurrentTime();
    // A negative x marks the default, which puts the mouse-down at the event's own position.
    const auto downAt = mouseDownPosition.x < 0.0f ? position : mouseDownPosition;

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now,
                             numberOfClicks, wasDragged);
}

void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    component.mouseDown (mouseEvent (component, position, mods));
    // The mouse-up carries no buttons, since the button is no longer held.
    component.mouseUp (mouseEvent (component, position, mods.withoutMouseButtons()));
}

void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods, int steps)
{
    component.mouseDown (mouseEvent (component, from, mods));

    for (int i = 1; i <= steps; ++i)
    {
        // Points advance by one step's share of the distance, and the last lands exactly on to:
        // from 0 to 100 in 10 steps drags at 10, 20 and so on up to 100, and with zero steps there
        // is no drag event.
        const auto p = from + (to - from) * ((float) i / (float) steps);
        component.mouseDrag (mouseEvent (component, p, mods, 1, true, from));
    }

    component.mouseUp (mouseEvent (component, to, mods.withoutMouseButtons(), 1, true, from));
}

void doubleClick (juce::Component& component, juce::Point<float> position)
{
    const auto left = juce::ModifierKeys::leftButtonModifier;
    click (component, position, left);
    // After a plain click, a second down with a click count of two, the double-click call and an
    // up with no buttons complete the pair.
    component.mouseDown (mouseEvent (component, position, left, 2));
    component.mouseDoubleClick (mouseEvent (component, position, left, 2));
    component.mouseUp (mouseEvent (component, position, {}, 2));
}

bool pressKey (juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed (key);
}

bool pressKeyAndSettle (juce::Component& component, const juce::KeyPress& key)
{
    const bool used = component.keyPressed (key);
    // Messages the handler posted, such as a text editor's reply to Return, arrive only once the
    // loop runs.
    pumpMessages();
    return used;
}

void typeText (juce::Component& component, const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Each code point is sent as both key code and text character, with no modifiers.
        component.keyPressed (juce::KeyPress ((int) c, {}, c));
    }
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Component::createAccessibilityHandler is private, and the framework calls it only for components
// inside a window. An explicit template instantiation may name a private member (the usual way
// to reach one from a test), and the call then dispatches virtually like the framework's.
namespace
{
    using CreateHandler = std::unique_ptr<juce::AccessibilityHandler> (juce::Component::*)();

    struct CreateHandlerTag
    {
        // The explicit instantiation below defines this friend and may name the private member;
        // calling it with a tag returns that member pointer.
        friend CreateHandler createHandlerMember (CreateHandlerTag);
    };

    template <CreateHandler member>
    struct CreateHandlerAccess
    {
        friend CreateHandler createHandlerMember (CreateHandlerTag) { return member; }
    };

    template struct CreateHandlerAccess<&juce::Component::createAccessibilityHandler>;
} // namespace

std::unique_ptr<juce::AccessibilityHandler> makeAccessibilityHandler (juce::Component& component)
{
    return (component.*createHandlerMember (CreateHandlerTag{}))();
}

//==============================================================================
FakeSeams::FakeSeams() = default;

void FakeSeams::showAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                           const juce::String& buttonText, juce::Component*, std::function<void()> onClosed)
{
    alerts.push_back ({icon, title, message, buttonText, std::move (onClosed)});
}

void FakeSeams::launchDialog (juce::DialogWindow::LaunchOptions& options)
{
    dialogTitles.push_back (options.dialogTitle);
    // The raw content pointer is kept either way; when the options would delete the content,
    // ownership moves here so that the pointer stays valid as long as the seams live.
    dialogs.push_back (options.content.get());

    if (options.content.willDeleteObject())
        ownedDialogContents.emplace_back (options.content.release());
}

void FakeSeams::showPopupMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)> onResult)
{
    menus.push_back ({menu, std::move (onResult)});
}

void FakeSeams::chooseMenuItem (int itemId)
{
    // Only the most recent menu is answered, and nothing happens if no menu was shown or it has no
    // callback; earlier menus keep their callbacks uncalled.
    if (!menus.empty() && menus.back().onResult)
        menus.back().onResult (itemId);
}

bool FakeSeams::openFile (const juce::File& file)
{
    openedFiles.push_back (file);
    // openSucceeds lets a test make both opens report failure after the request is recorded.
    return openSucceeds;
}

bool FakeSeams::openUrl (const juce::URL& url)
{
    openedUrls.push_back (url);
    return openSucceeds;
}

std::optional<juce::Rectangle<int>> FakeSeams::displayUserArea (juce::Point<int>)
{
    return displayArea;
}

bool hasWindowDisplay()
{
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace GuiTestRig
