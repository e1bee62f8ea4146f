#pragma once

#include <juce_graphics/juce_graphics.h>

/** The font files carried inside the plug-in, unchanged, and the typefaces made from them. */
namespace EmbeddedFonts
{
struct Data
{
    const void* bytes;
    size_t size;
};

Data vt323();   ///< VT323, the amber theme's font (SIL Open Font License)
Data shareTechMono();   ///< Share Tech Mono, the green theme's font (SIL Open Font License)
Data fallbackSymbols();   ///< DejaVu Sans, a subset: the arrows, stars, marks and scripts the theme fonts lack

/** VT323 with the fallback face behind it. */
juce::Typeface::Ptr makeAmberTypeface();
/** Share Tech Mono with the fallback face behind it. */
juce::Typeface::Ptr makeGreenTypeface();
}   // namespace EmbeddedFonts
