#pragma once

#include "CharacterCoverage.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A typeface that draws each character from the first of its faces that has it: the theme font
    first, then the embedded fallback faces. A character no face has draws as a visible
    replacement mark, never as nothing. Every face keeps its own outlines at the common font
    height, so a fallback glyph sits on the same baseline at the same size as the theme font.

    All JUCE text drawing (labels, buttons, text editors, menus, alerts) goes through the font's
    typeface, so a font built on this one needs no special drawing path anywhere. */
class FallbackTypeface : public juce::CustomTypeface
{
public:
    struct Face
    {
        juce::Typeface::Ptr typeface;
        CharacterCoverage coverage;
    };

    /** Builds the chain from font files in memory, the primary face first; the data is copied. */
    static juce::ReferenceCountedObjectPtr<FallbackTypeface> fromFontData (const void* primaryData, size_t primarySize,
                                                                           const void* fallbackData, size_t fallbackSize);

    explicit FallbackTypeface (std::vector<Face> facesInOrder);

    /** Index of the face that draws the character (0 = the primary), or -1 when none has it. */
    int faceIndexFor (juce::juce_wchar c) const noexcept;

    /** True when some face has a glyph of its own for every character of the text that is not
        whitespace or a control character. */
    bool canDraw (const juce::String& text) const;

    const juce::Typeface::Ptr& getPrimaryFace() const noexcept { return faces.front().typeface; }

    static constexpr juce::juce_wchar replacementCharacter = 0xfffd;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar c) override;

private:
    static bool drawsNothing (juce::juce_wchar c) noexcept;
    bool copyGlyph (juce::juce_wchar c, juce::Typeface& source, juce::juce_wchar asCharacter);

    std::vector<Face> faces;
};
