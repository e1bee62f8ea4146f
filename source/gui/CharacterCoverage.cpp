/*
 * Reads a font file's character map into code-point ranges and answers whether a character lies in
 * one. fromFontData finds the cmap table, picks a Unicode subtable, and adds ranges from it. It
 * then calls finish to sort and merge them, and contains relies on that order. FontBytes returns 0
 * for any read past the end, so damaged data yields fewer ranges instead of out-of-bounds reads.
 */
#include "CharacterCoverage.h"

#include <algorithm>

namespace
{
/** Big-endian reads that never step outside the data. */
struct FontBytes
{
    const juce::uint8* data;
    size_t size;

    // Written as count <= size - offset so that a huge offset plus count cannot wrap around and
    // pass.
    bool has (size_t offset, size_t count) const noexcept { return offset <= size && count <= size - offset; }

    juce::uint32 u16 (size_t offset) const noexcept
    {
        return has (offset, 2) ? (juce::uint32) ((data[offset] << 8) | data[offset + 1]) : 0;
    }

    juce::uint32 u32 (size_t offset) const noexcept
    {
        return has (offset, 4) ? (u16 (offset) << 16) | u16 (offset + 2) : 0;
    }
};

// Table count at byte 4, 16-byte records from byte 12 with the tag first and the offset at +8; 0
// means not found.
size_t findTable (const FontBytes& font, const char* tag)
{
    const auto numTables = font.u16 (4);

    for (juce::uint32 i = 0; i < numTables; ++i)
    {
        const size_t record = 12 + 16 * (size_t) i;

        if (font.has (record, 16) && std::equal (tag, tag + 4, font.data + record))
            return font.u32 (record + 8);
    }

    return 0;
}
}   // namespace

CharacterCoverage CharacterCoverage::fromFontData (const void* data, size_t numBytes)
{
    CharacterCoverage coverage;
    // Null data is read as zero bytes, so every read gives 0 and the coverage stays empty.
    const FontBytes font { static_cast<const juce::uint8*> (data), data != nullptr ? numBytes : 0 };

    const auto cmap = findTable (font, "cmap");
    if (cmap == 0)
        return coverage;

    // The best Unicode subtable: a full-range one (format 12) before a BMP one (format 4).
    size_t best = 0;
    juce::uint32 bestFormat = 0;

    for (juce::uint32 i = 0, n = font.u16 (cmap + 2); i < n; ++i)
    {
        const size_t record = cmap + 4 + 8 * (size_t) i;
        const auto platform = font.u16 (record), encoding = font.u16 (record + 2);
        // Unicode platform, or Windows platform with the BMP or full-repertoire encoding.
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const size_t subtable = cmap + font.u32 (record + 4);
        const auto format = font.u16 (subtable);

        // A format 12 subtable replaces a format 4 one, while the first of two same-format
        // subtables is kept.
        if (unicode && (format == 4 || format == 12) && format > bestFormat)
        {
            best = subtable;
            bestFormat = format;
        }
    }

    if (bestFormat == 12)
    {
        const auto numGroups = font.u32 (best + 12);

        // The has check ends the loop at the data's end, even when numGroups claims more.
        for (juce::uint32 g = 0; g < numGroups && font.has (best + 16 + 12 * (size_t) g, 12); ++g)
        {
            const size_t group = best + 16 + 12 * (size_t) g;
            auto first = font.u32 (group);
            const auto last = font.u32 (group + 4);

            if (font.u32 (group + 8) == 0)
                ++first;   // the group's first character maps to the "not defined" glyph

            if (first <= last)
                coverage.add (first, last);
        }
    }
    else if (bestFormat == 4)
    {
        // The stored value is twice the segment count; a two-byte pad follows the end codes.
        const auto segCount = font.u16 (best + 6) / 2;
        const size_t ends = best + 14, starts = ends + 2 * segCount + 2;
        const size_t deltas = starts + 2 * segCount, rangeOffsets = deltas + 2 * segCount;

        for (juce::uint32 s = 0; s < segCount; ++s)
        {
            const auto end = font.u16 (ends + 2 * s), start = font.u16 (starts + 2 * s);
            const auto delta = font.u16 (deltas + 2 * s), rangeOffset = font.u16 (rangeOffsets + 2 * s);

            // The loop stops before 0xffff, so that code is never added even when a segment ends
            // there.
            for (juce::uint32 c = start; c <= end && c != 0xffff; ++c)
            {
                juce::uint32 glyph = 0;

                if (rangeOffset == 0)
                {
                    glyph = (c + delta) & 0xffff;
                }
                else
                {
                    // idRangeOffset counts bytes from its own slot, so the glyph id sits there
                    // plus two bytes per character past the segment start.
                    const size_t at = rangeOffsets + 2 * s + rangeOffset + 2 * (c - start);
                    glyph = font.u16 (at);
                    if (glyph != 0)
                        glyph = (glyph + delta) & 0xffff;
                }

                if (glyph != 0)
                    coverage.add (c, c);
            }
        }
    }

    coverage.finish();
    return coverage;
}

void CharacterCoverage::add (juce::uint32 first, juce::uint32 last)
{
    ranges.push_back ({ first, last });
}

void CharacterCoverage::finish()
{
    std::sort (ranges.begin(), ranges.end(), [] (const Range& a, const Range& b)
               { return a.first < b.first; });

    std::vector<Range> merged;
    for (const auto& r : ranges)
    {
        // Overlapping or touching ranges are joined: [65,70] and [71,80] become [65,80].
        if (! merged.empty() && r.first <= merged.back().last + 1)
            merged.back().last = std::max (merged.back().last, r.last);
        else
            merged.push_back (r);
    }

    ranges = std::move (merged);
}

bool CharacterCoverage::contains (juce::juce_wchar c) const noexcept
{
    const auto code = (juce::uint32) c;
    // Only the range before the first one starting after c can hold it: with [32,126],[160,255],
    // 200 is covered and 150 is not.
    auto it = std::upper_bound (ranges.begin(), ranges.end(), code,
                                [] (juce::uint32 value, const Range& r)
                                { return value < r.first; });

    return it != ranges.begin() && code <= std::prev (it)->last;
}
