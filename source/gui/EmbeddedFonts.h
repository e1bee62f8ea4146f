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

/** VT323 with the fallback face behind it, made anew. */
juce::Typeface::Ptr makeAmberTypeface();
/** Share Tech Mono with the fallback face behind it, made anew. */
juce::Typeface::Ptr makeGreenTypeface();

/** The amber and green typefaces, made once per process and shared by every theme. Each one
    holds its own copies of the font files (about 0.4 MB for amber), and the framework's typeface
    and glyph caches keep the typefaces they have drawn with for a while: typefaces made at every
    editor opening would pile up in those caches. They go when the framework shuts down. Message
    thread. */
juce::Typeface::Ptr sharedAmberTypeface();
juce::Typeface::Ptr sharedGreenTypeface();
}   // namespace EmbeddedFonts
