#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Reads what the X server shows, as a person would see it: window frames, popup menus and all. */
namespace ScreenGrab
{
/** The pixels of a screen area (from the root window); a null image when there is no display. */
juce::Image area (juce::Rectangle<int> screenArea);

/** Where a component on a window lies on the screen, asked of the X server (JUCE learns of the
    window manager's placement only later). extraWidth widens the area to the right. */
juce::Rectangle<int> screenArea (juce::Component& component, int extraWidth = 0);

/** A window of another process, found by its exact title; its outer frame, or null when it is
    not (yet) mapped. */
juce::Rectangle<int> findWindowByTitle (const juce::String& title);

/** Asks the window with that title to close, as its close button would (WM_DELETE_WINDOW). */
bool requestClose (const juce::String& title);

bool savePng (const juce::Image& image, const juce::File& file);
}   // namespace ScreenGrab
