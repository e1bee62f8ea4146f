/*
 * Looks at the X screen from outside the process under test. Each call opens its own display
 * connection and closes it on return. Windows are found by their WM_NAME through a walk of the
 * window tree, measured in root coordinates, copied pixel by pixel from the root window into a
 * JUCE image, or asked to close as a window manager's close button would. A missing display or
 * window gives an empty rectangle, a null image or false. savePng stores what area returns.
 */
#include "ScreenGrab.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

namespace ScreenGrab
{
namespace
{
    // Opens the display named by DISPLAY; the display stays null when that fails, so every caller
    // checks it before use.
    struct Connection
    {
        Connection() :
            display (XOpenDisplay (nullptr))
        {
        }
        ~Connection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
        ::Display* display;
    };

    juce::String titleOf (::Display* d, ::Window w)
    {
        XTextProperty property;
        if (XGetWMName (d, w, &property) == 0 || property.value == nullptr)
            return {};
        // The length comes from nitems, so the text need not end in a zero byte; the property's
        // buffer is then freed.
        juce::String title = juce::String::fromUTF8 ((const char*) property.value, (int) property.nitems);
        XFree (property.value);
        return title;
    }

    /** Depth-first search for a mapped window with that title. */
    ::Window findTitled (::Display* d, ::Window w, const juce::String& title)
    {
        XWindowAttributes attributes;
        // Only a viewable window counts, which means it and all its ancestors are mapped, so an
        // unmapped window with the same title is passed over.
        if (XGetWindowAttributes (d, w, &attributes) && attributes.map_state == IsViewable && titleOf (d, w) == title)
            return w;

        ::Window root, parent, *children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count))
        {
            // The search stops at the first match, with children visited in the order the server
            // lists them.
            for (unsigned int i = 0; i < count && found == 0; ++i)
                found = findTitled (d, children[i], title);
            if (children != nullptr)
                XFree (children);
        }
        return found;
    }

    /** The outermost ancestor below the root: the window manager's frame. */
    ::Window frameOf (::Display* d, ::Window w)
    {
        for (;;)
        {
            ::Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (! XQueryTree (d, w, &root, &parent, &children, &count))
                return w;
            if (children != nullptr)
                XFree (children);
            // A top-level window whose parent is already the root is returned as it is.
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
    }

    juce::Rectangle<int> boundsOf (::Display* d, ::Window w)
    {
        XWindowAttributes a;
        if (! XGetWindowAttributes (d, w, &a))
            return {};
        int x = 0, y = 0;
        ::Window child;
        // Turns the window's origin into root coordinates, so the rectangle holds the window's
        // real screen position even inside a frame.
        XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
        return { x, y, a.width, a.height };
    }
}   // namespace

juce::Image area (juce::Rectangle<int> r)
{
    Connection c;
    if (c.display == nullptr)
        return {};

    const auto root = DefaultRootWindow (c.display);
    XWindowAttributes rootAttributes;
    XGetWindowAttributes (c.display, root, &rootAttributes);
    // Clips to the screen; for example x 1500 and width 780 on a 1920-wide root keep 420 columns.
    r = r.getIntersection ({ 0, 0, rootAttributes.width, rootAttributes.height });
    if (r.isEmpty())
        return {};

    XSync (c.display, False);
    auto* x = XGetImage (c.display, root, r.getX(), r.getY(), (unsigned) r.getWidth(), (unsigned) r.getHeight(), AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, r.getWidth(), r.getHeight(), false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int py = 0; py < r.getHeight(); ++py)
        for (int px = 0; px < r.getWidth(); ++px)
        {
            const auto pixel = XGetPixel (x, px, py);
            // Red is read from bits 16 to 23, green from 8 to 15 and blue from 0 to 7 of each
            // pixel, the layout of a 24-bit TrueColor visual.
            data.setPixelColour (px, py, juce::Colour ((juce::uint8) ((pixel & x->red_mask) >> 16), (juce::uint8) ((pixel & x->green_mask) >> 8), (juce::uint8) (pixel & x->blue_mask)));
        }
    XDestroyImage (x);
    return image;
}

juce::Rectangle<int> screenArea (juce::Component& component, int extraWidth)
{
    auto* peer = component.getPeer();
    Connection c;
    if (peer == nullptr || c.display == nullptr)
        return {};

    const auto window = boundsOf (c.display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    // Adds the component's offset inside its peer's top-level component to the native window's
    // position; extraWidth widens the area to the right only.
    const auto offset = peer->getComponent().getLocalPoint (&component, juce::Point<int>());
    return { window.getX() + offset.x, window.getY() + offset.y, component.getWidth() + extraWidth, component.getHeight() };
}

juce::Rectangle<int> findWindowByTitle (const juce::String& title)
{
    Connection c;
    if (c.display == nullptr)
        return {};
    const auto w = findTitled (c.display, DefaultRootWindow (c.display), title);
    // The rectangle is the window manager's frame, so it includes the decorations.
    return w == 0 ? juce::Rectangle<int>() : boundsOf (c.display, frameOf (c.display, w));
}

bool requestClose (const juce::String& title)
{
    Connection c;
    if (c.display == nullptr)
        return false;
    const auto w = findTitled (c.display, DefaultRootWindow (c.display), title);
    if (w == 0)
        return false;

    // Sends WM_PROTOCOLS with WM_DELETE_WINDOW, the message a close button sends; true only means
    // it was sent, not that the application quit.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom (c.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (c.display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (c.display, w, False, NoEventMask, &event);
    XFlush (c.display);
    return true;
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    if (image.isNull())
        return false;
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so any old image is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
}   // namespace ScreenGrab
