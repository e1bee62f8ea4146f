#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Which characters a TrueType font draws with a glyph of its own, read from the font file's
    character map. JUCE 7 cannot tell a missing character from a present one (it silently draws the
    font's "not defined" glyph, a blank or an empty box), so the text path asks this instead. */
class CharacterCoverage
{
public:
    CharacterCoverage() = default;

    /** Reads the Unicode character map of a TrueType or OpenType font file (format 4 or 12
        subtables). Data it cannot read gives an empty coverage. */
    static CharacterCoverage fromFontData (const void* data, size_t numBytes);

    bool contains (juce::juce_wchar c) const noexcept;
    bool isEmpty() const noexcept { return ranges.empty(); }

private:
    struct Range
    {
        juce::uint32 first, last;
    };

    void add (juce::uint32 first, juce::uint32 last);
    void finish();

    std::vector<Range> ranges;
};
