#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The few calls whose form differs between JUCE 7 (the system package) and JUCE 8. Everything
    else in the GUI is written against the API both share. */
namespace JuceCompat
{
/** A font of the given typeface and height (the full ascent-plus-descent height in pixels),
    everything else at the framework's defaults. */
inline juce::Font fontFor (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

/** Width of a text in a font, in pixels, unrounded. */
inline float stringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}
}   // namespace JuceCompat
