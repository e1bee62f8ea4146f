/*
 * Builds a CustomTypeface whose glyphs are copied on demand from an ordered list of faces, each
 * paired with the coverage read from its own file. When a character is first needed,
 * loadGlyphIfPossible asks faceIndexFor for the first face covering it and copies that face's
 * outline and advance. Characters no face covers get the replacement glyph or a drawn box. canDraw
 * answers the same coverage question for a whole string without loading glyphs.
 */
#include "FallbackTypeface.h"

juce::ReferenceCountedObjectPtr<FallbackTypeface> FallbackTypeface::fromFontData (const void* primaryData, size_t primarySize,
                                                                                  const void* fallbackData, size_t fallbackSize)
{
    std::vector<Face> faces;
    faces.push_back ({ juce::Typeface::createSystemTypefaceFor (primaryData, primarySize),
                       CharacterCoverage::fromFontData (primaryData, primarySize) });

    // Without fallback data the chain is the primary face alone.
    if (fallbackData != nullptr && fallbackSize > 0)
        faces.push_back ({ juce::Typeface::createSystemTypefaceFor (fallbackData, fallbackSize),
                           CharacterCoverage::fromFontData (fallbackData, fallbackSize) });

    return new FallbackTypeface (std::move (faces));
}

FallbackTypeface::FallbackTypeface (std::vector<Face> facesInOrder) :
    juce::CustomTypeface(),
    faces (std::move (facesInOrder))
{
    jassert (! faces.empty() && faces.front().typeface != nullptr);
    const auto& primary = *faces.front().typeface;
    // Name, style and ascent come from the primary face, so the combined typeface measures like
    // the theme font.
    setCharacteristics (primary.getName(), primary.getStyle(), primary.getAscent(), L' ');
}

bool FallbackTypeface::drawsNothing (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x200b || c == 0xfeff;
}

int FallbackTypeface::faceIndexFor (juce::juce_wchar c) const noexcept
{
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i].typeface != nullptr && faces[i].coverage.contains (c))
            return (int) i;

    return -1;
}

bool FallbackTypeface::canDraw (const juce::String& text) const
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! drawsNothing (c) && ! juce::CharacterFunctions::isWhitespace (c) && faceIndexFor (c) < 0)
            return false;
    }

    return true;
}

bool FallbackTypeface::copyGlyph (juce::juce_wchar c, juce::Typeface& source, juce::juce_wchar asCharacter)
{
    juce::Array<int> glyphNumbers;
    juce::Array<float> offsets;
    // For one character, offsets holds its start and end, so offsets[1] is its advance.
    source.getGlyphPositions (juce::String::charToString (asCharacter), glyphNumbers, offsets);

    if (glyphNumbers.isEmpty() || offsets.size() < 2)
        return false;

    juce::Path outline;
    source.getOutlineForGlyph (glyphNumbers.getFirst(), outline);
    addGlyph (c, outline, offsets[1]);
    return true;
}

bool FallbackTypeface::loadGlyphIfPossible (juce::juce_wchar c)
{
    if (drawsNothing (c))
    {
        addGlyph (c, {}, 0.0f);
        return true;
    }

    if (const auto index = faceIndexFor (c); index >= 0)
        if (copyGlyph (c, *faces[(size_t) index].typeface, c))
            return true;

    // Whitespace that no face covers borrows the primary face's space, so it takes up room instead
    // of showing a box.
    if (juce::CharacterFunctions::isWhitespace (c))
        return copyGlyph (c, *faces.front().typeface, L' ');

    // No face has it: the replacement character of a face that has one, else a drawn box.
    if (const auto index = faceIndexFor (replacementCharacter); index >= 0)
        if (copyGlyph (c, *faces[(size_t) index].typeface, replacementCharacter))
            return true;

    const auto top = getAscent() * 0.9f;
    juce::Path box;
    // Outer and inner rectangles filled even-odd draw a hollow frame 0.44 wide and 0.9 of the
    // ascent tall, on a 0.6 advance.
    box.addRectangle (0.08f, -top, 0.44f, top);
    box.addRectangle (0.14f, -top + 0.06f, 0.32f, top - 0.12f);
    box.setUsingNonZeroWinding (false);
    addGlyph (c, box, 0.6f);
    return true;
}
