/*
 * Checks that every text the editor shows draws with no missing or blank glyph in both phosphor
 * themes. Coverage sets parsed from the embedded font bytes show which code points each theme font
 * and the fallback symbol face hold. The theme's typeface is reached through a cast to
 * FallbackTypeface. It must accept each editor text, give each non-space character an outline and
 * an advance, and light pixels when drawn. Other tests cover broken font data, names in other
 * scripts, and the baseline of fallback symbols, and one writes a specimen snapshot of both
 * themes.
 */
#include "gui/CharacterCoverage.h"
#include "gui/EmbeddedFonts.h"
#include "gui/FallbackTypeface.h"
#include "gui/JuceCompat.h"
#include "gui/PhosphorTheme.h"
#include "support/GuiTestRig.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
// Decodes the literal's bytes as UTF-8, which the escaped multi-byte characters in the lists below
// need in order to become single characters.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}

/** The texts the editor shows: captions, buttons, readout names, help lines and messages. */
const std::vector<juce::String>& editorTexts()
{
    // A function-local static builds the list on the first call, and every later call reuses it.
    // Some literals are split right after an escape because a \x escape takes every following hex
    // digit. In "\xe2\x88\x92" "140.0", for example, the 1 would otherwise join the last escape.
    // The same applies before "B", which is a hex digit too.
    static const std::vector<juce::String> texts {
        utf8 ("T73 Olvex \xc2\xb7 Stabilizing Limiter"),
        "T73 OLVEX",
        "OLVEX",
        "VERNDALE",
        "1.1.1",
        "GAIN",
        "COMPOSURE",
        "GRIP",
        "ENERGY",
        "FORESIGHT",
        "CEILING",
        "TRIM",
        "+1.5 dB",
        "-3.0 dB",
        "-140.0",
        utf8 ("\xe2\x88\x92"
              "140.0"),
        utf8 ("\xe2\x88\x92"),
        utf8 ("\xe2\x86\x92 TRIM"),
        utf8 ("\xe2\x89\x88 MATCH"),
        utf8 ("MATCH \xe2\x96\xb3"),
        utf8 ("DRIFT \xe2\x96\xb3"),
        utf8 ("A\xe2\x86\x92"
              "B"),
        utf8 ("B\xe2\x86\x92"
              "A"),
        "AB",
        "A",
        "B",
        "BYPASS",
        "AMBER",
        "GREEN",
        utf8 ("\xe2\x98\x85"),
        utf8 ("\xe2\x98\x86"),
        utf8 ("\xe2\x9c\x94"),
        utf8 ("\xe2\x9c\x98"),
        "LUFS-M",
        "LUFS-S",
        "LUFS-I",
        "LRA",
        "PLR",
        "TP MAX",
        "TP OUT",
        "PEAK OUT",
        "TRIM PEAK",
        "LFE PEAK",
        "CORR",
        "GR FAST",
        "GR SLOW",
        "GR MAX",
        "GAIN REDUCTION",
        "INPUT",
        "REF",
        "LIVE",
        "NOW",
        "OPEN",
        "CLOSED",
        "L",
        "R",
        "MONO",
        "STEREO",
        "LCR",
        "QUAD",
        "5.1",
        "7.1",
        "5.1.2",
        "5.1.4",
        "7.1.2",
        "7.1.4",
        "9.1.6",
        "EN",
        "DE",
        "JA",
        "About",
        "Print",
        "Close",
        "Quick Guides",
        "Manuals",
        "Set Default Size",
        "Dark",
        "Save",
        "Save as",
        "Save Preset",
        "New Preset",
        "New Folder",
        "Import Preset",
        "Open Preset Folder",
        "Rename",
        "Rename Preset",
        "Rename Folder",
        "Delete",
        "Copy",
        "Copy Preset",
        "Copy Folder",
        "Move",
        "Move Preset",
        "Move Folder",
        "Cancel",
        "OK",
        "Default",
        "Favorites",
        "Preset name",
        "File List",
        "Allowed gain for the engine to use while keeping the audio stabilized.",
        utf8 ("How anchored the limiter feels \xe2\x80\x94 Dynamic to Composed"),
        utf8 ("How tightly the limiter holds onto peaks \xe2\x80\x94 Loose to Tight"),
        utf8 ("How alive the output sounds \xe2\x80\x94 Calm to Energetic"),
        utf8 ("How far ahead the limiter reads \xe2\x80\x94 Reactive to Anticipating"),
        utf8 ("Final true-peak output limit \xe2\x80\x94 output should land at this value"),
        utf8 ("Final output trim \xe2\x80\x94 use available headroom or pull down for delivery"),
        utf8 ("Display brightness \xe2\x80\x94 adjust phosphor temperature"),
        utf8 ("Stereo correlation \xe2\x80\x94 +1.0 mono, 0 decorrelated, \xe2\x88\x92"
              "1.0 out of phase"),
        utf8 ("Momentary loudness \xe2\x80\x94 400 ms window"),
        utf8 ("Input peak \xe2\x80\x94 sample peak with hold. Click to reset."),
        "Commit the current loudness match into TRIM. One press applies once.",
        "Reset all time-integrated readouts (input peaks, LUFS, LRA, TP MAX, GR MAX, TRIM PEAK)",
        "Switch between P1 green and P3 amber phosphor themes",
        "Toggle plugin processing on/off",
        "Cannot delete the Default Preset!",
        "Couldn't overwrite the selected preset!",
        "Please enter a name.",
        "User Guide PDF not found on this machine.",
        "Error whilst saving",
        "A file with that name already exists.",
        utf8 ("T73 Olvex \xe2\x80\x94 User Guide"),
        "Delete preset 'Warm Master'?",
        "VC2!",
    };
    // The reference stays valid for the rest of the run because it points at the static.
    return texts;
}

/** Pixels lit by drawing the text in the theme font, on the theme background. */
int litPixels (PhosphorTheme& theme, const juce::String& text, float size = 14.0f)
{
    // Draws at the theme's own font and size, so the count covers whatever face the theme resolves
    // each character to.
    const auto font = theme.getFont (size);
    // The width is the string's width plus an 8 px margin, with 8 px as the minimum. A text 50.3
    // px wide rounds to 50 and gets a 58 × 40 image. Passing true clears the image before anything
    // is drawn.
    juce::Image image (juce::Image::ARGB, juce::jmax (8, juce::roundToInt (JuceCompat::stringWidth (font, text)) + 8), 40, true);
    juce::Graphics g (image);
    // Filling with exactly the colour the count compares against means only ink drawn by the text
    // is counted.
    g.fillAll (theme.getBackground());
    g.setColour (theme.getColour (0.7f));
    g.setFont (font);
    // A baseline at y 28 leaves 28 px above for ascenders and 12 px below for descenders, with a 4
    // px inset from the left edge.
    g.drawSingleLineText (text, 4, 28);
    // Passes 24 as the tolerance, so faint antialiased fringes close to the background are not
    // counted.
    return GuiTestRig::countPixelsDifferentFrom (image, image.getBounds(), theme.getBackground(), 24);
}

FallbackTypeface& typefaceOf (const PhosphorTheme& theme)
{
    // The tests rely on the theme's typeface being a FallbackTypeface, and the jassert stops a
    // debug build when it is not.
    auto* t = dynamic_cast<FallbackTypeface*> (theme.getTypeface().get());
    jassert (t != nullptr);
    return *t;
}
}   // namespace

TEST (GlyphCoverage, ThemeFontsLackTheSymbolsTheFallbackFaceHas)
{
    // Parses coverage straight from the embedded bytes, so this test checks the font files
    // themselves, apart from any drawing path.
    const auto vt = EmbeddedFonts::vt323(), stm = EmbeddedFonts::shareTechMono(), fb = EmbeddedFonts::fallbackSymbols();
    const auto vt323 = CharacterCoverage::fromFontData (vt.bytes, vt.size);
    const auto shareTech = CharacterCoverage::fromFontData (stm.bytes, stm.size);
    const auto fallback = CharacterCoverage::fromFontData (fb.bytes, fb.size);

    // These are the six symbols the editor texts use. Both theme fonts must lack each one and the
    // fallback face must hold it, which is the case the fallback exists for. std::hex prints a
    // failing code point in hex.
    for (juce::juce_wchar c : { 0x2192, 0x25b3, 0x2605, 0x2606, 0x2714, 0x2718 })
    {
        EXPECT_FALSE (vt323.contains (c)) << std::hex << c;
        EXPECT_FALSE (shareTech.contains (c)) << std::hex << c;
        EXPECT_TRUE (fallback.contains (c)) << std::hex << c;
    }

    // Every printable ASCII character, 0x20 through 0x7e, must be in both theme fonts, so plain
    // editor text never needs the fallback.
    for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
        EXPECT_TRUE (vt323.contains (c) && shareTech.contains (c)) << (char) c;

    EXPECT_TRUE (fallback.contains (0x0416));   // Cyrillic Zhe
    EXPECT_TRUE (fallback.contains (0xfffd));   // the replacement mark
    EXPECT_FALSE (fallback.contains (0x30d7));   // no Japanese
}

TEST (GlyphCoverage, UnreadableFontDataCoversNothing)
{
    // Three sizes of the junk buffer, one of them being sizeof, which includes the terminating
    // null. Each must yield an empty coverage rather than a failure.
    const char junk[] = "not a font at all, just some bytes that run out early";
    for (size_t size : { (size_t) 0, (size_t) 6, sizeof (junk) })
        EXPECT_TRUE (CharacterCoverage::fromFontData (junk, size).isEmpty());
    // A null pointer with a non-zero size must also come out empty.
    EXPECT_TRUE (CharacterCoverage::fromFontData (nullptr, 100).isEmpty());

    // A truncated real font must not read past its end.
    const auto vt = EmbeddedFonts::vt323();
    // Each size is a prefix of a real font. There is no expectation: the test passes as long as
    // parsing returns, and the result is discarded.
    for (size_t size : { (size_t) 12, (size_t) 300, (size_t) 2000 })
        CharacterCoverage::fromFontData (vt.bytes, size);
}

TEST (GlyphCoverage, EveryEditorTextDrawsWithoutAMissingGlyphInBothThemes)
{
    PhosphorTheme theme;
    // Typefaces must be loaded before setType, so that each theme has a FallbackTypeface for
    // typefaceOf to find.
    theme.loadEmbeddedTypefaces();

    // Both themes are run because each uses a different primary font.
    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        theme.setType (type);
        auto& typeface = typefaceOf (theme);

        for (const auto& text : editorTexts())
        {
            // canDraw judges the whole string at once. The loop below then checks the actual glyph
            // of each character.
            EXPECT_TRUE (typeface.canDraw (text)) << text;

            // getAndAdvance walks the text one code point at a time, so a multi-byte character is
            // checked once as a whole.
            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                // Whitespace has no outline, so an empty path for it would be a false failure.
                if (juce::CharacterFunctions::isWhitespace (c))
                    continue;

                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                // The string holds one character, so glyphs[0] is its glyph. offsets holds one
                // more entry than glyphs, so offsets[1] is that glyph's advance.
                typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
                juce::Path outline;
                typeface.getOutlineForGlyph (glyphs.getFirst(), outline);

                // An empty outline means a glyph was found but would draw nothing.
                EXPECT_FALSE (outline.isEmpty()) << "blank glyph for U+" << juce::String::toHexString ((int) c) << " in " << text;
                EXPECT_GT (offsets[1], 0.0f);
            }
        }

        // The symbols alone light pixels when drawn through an ordinary Graphics call.
        for (const char* symbol : { "\xe2\x86\x92", "\xe2\x96\xb3", "\xe2\x98\x85", "\xe2\x98\x86", "\xe2\x9c\x94", "\xe2\x9c\x98" })
            EXPECT_GT (litPixels (theme, utf8 (symbol)), 10) << symbol;
    }
}

TEST (GlyphCoverage, TypedNamesInOtherScriptsDrawVisibly)
{
    PhosphorTheme theme;
    theme.loadEmbeddedTypefaces();

    const auto cyrillic = utf8 ("\xd0\x9c\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80");   // "Мастер"
    const auto japanese = utf8 ("\xe3\x83\x9e\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xbc");   // "マスター"

    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        theme.setType (type);
        auto& typeface = typefaceOf (theme);

        // Cyrillic is drawable because the fallback face holds it, as the first test checks.
        EXPECT_TRUE (typeface.canDraw (cyrillic));
        EXPECT_FALSE (typeface.canDraw (japanese));   // no embedded face has it ...

        // ... yet every character still draws a mark of its own width.
        for (const auto& name : { cyrillic, japanese })
        {
            // Dividing the lit count by the character count makes a string that drew only one mark
            // fail. For four characters, the total must reach at least 44 (44 / 4 = 11), since
            // integer division turns 43 into 10.
            const int perCharacter = litPixels (theme, name) / name.length();
            EXPECT_GT (perCharacter, 10) << name;
        }
    }
}

TEST (GlyphCoverage, SpecimenSnapshot)
{
    PhosphorTheme theme;
    theme.loadEmbeddedTypefaces();

    // One sheet per theme, joined side by side at the end.
    std::vector<juce::Image> sheets;
    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        theme.setType (type);
        // 420 × 236 fits the five lines drawn twice, at 12 and at 16 px.
        juce::Image image (juce::Image::ARGB, 420, 236, true);
        juce::Graphics g (image);
        g.fillAll (theme.getBackground());

        const juce::String lines[] = {
            utf8 ("T73 Olvex \xc2\xb7 Stabilizing Limiter"),
            utf8 ("\xe2\x86\x92 TRIM   \xe2\x89\x88 MATCH   MATCH \xe2\x96\xb3   A\xe2\x86\x92"
                  "B  B\xe2\x86\x92"
                  "A"),
            utf8 ("\xe2\x98\x85 \xe2\x98\x86  \xe2\x9c\x94 \xe2\x9c\x98   \xe2\x88\x92"
                  "12.0 dB  +1.5 dB"),
            utf8 ("Preset \xd0\x9c\xd0\xb0\xd1\x81\xd1\x82\xd0\xb5\xd1\x80 / \xe3\x83\x9e\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xbc"),
            "GAIN COMPOSURE GRIP ENERGY FORESIGHT CEILING",
        };

        // y moves down by each line's rounded font height plus 1 px, so the lines never overlap.
        int y = 8;
        for (float size : { 12.0f, 16.0f })
            for (const auto& line : lines)
            {
                // The parameter-name line is drawn at colour level 0.3 and the others at 0.7, so
                // the sheet shows both levels.
                g.setColour (theme.getColour (line.startsWith ("GAIN") ? 0.3f : 0.7f));
                g.setFont (theme.getFont (size));
                g.drawText (line, 8, y, 404, juce::roundToInt (theme.getFont (size).getHeight()), juce::Justification::centredLeft);
                y += juce::roundToInt (theme.getFont (size).getHeight()) + 1;
            }

        sheets.push_back (image);
    }

    // The snapshot is saved for inspection only; this test makes no expectation.
    GuiTestRig::saveSnapshot (GuiTestRig::sideBySide (sheets, juce::Colours::black), "glyph-specimen");
}

TEST (GlyphCoverage, FallbackGlyphsSitOnTheThemeFontsBaselineAtItsSize)
{
    PhosphorTheme theme;
    theme.loadEmbeddedTypefaces();

    for (auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
    {
        theme.setType (type);
        // Every measurement below is taken at 12 px.
        const auto font = theme.getFont (12.0f);
        auto& typeface = typefaceOf (theme);

        // Outline bounds in pixels at the font's height, y measured downwards from the baseline.
        const auto bounds = [&] (juce::juce_wchar c)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
            juce::Path outline;
            typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
            // Typeface outlines are normalised to a font height of 1.0, so multiplying by the
            // height gives pixels. A top at −0.6 becomes −7.2 px at 12 px.
            return outline.getBounds() * font.getHeight();
        };

        // The flat-bottomed capital H serves as the reference for the baseline and the cap height.
        const auto capital = bounds ('H');
        const auto star = bounds (0x2605), arrow = bounds (0x2192), check = bounds (0x2714), triangle = bounds (0x25b3);

        // Prints the metrics to stdout for reading. Negating the y values turns them into heights
        // above the baseline.
        std::cout << (type == PhosphorThemeType::P3Amber ? "VT323" : "Share Tech Mono") << " theme font 12: height "
                  << font.getHeight() << " px, ascent " << font.getAscent() << ", descent " << font.getDescent()
                  << ", cap height " << -capital.getY() << ", digit advance " << JuceCompat::stringWidth (font, "0")
                  << ", 'COMPOSURE' " << JuceCompat::stringWidth (font, "COMPOSURE") << "; fallback star top "
                  << -star.getY() << " bottom " << -star.getBottom() << ", arrow " << -arrow.getY() << ".."
                  << -arrow.getBottom() << ", star advance " << JuceCompat::stringWidth (font, utf8 ("\xe2\x98\x85"))
                  << "\n";

        // The H must end within 5 % of the height from the baseline, which is ±0.6 px at 12 px.
        EXPECT_NEAR (capital.getBottom(), 0.0f, 0.05f * font.getHeight());

        // Star, check mark and triangle stand on the baseline (give or take a small overshoot)
        // and are about as tall as the capitals; the arrow sits between baseline and cap height.
        for (const auto& symbol : { star, check, triangle })
        {
            // Symbols get 12 % of slack, ±1.44 px at 12 px, and their height must lie between 0.7
            // and 1.5 times the cap height.
            EXPECT_NEAR (symbol.getBottom(), 0.0f, 0.12f * font.getHeight());
            EXPECT_GT (symbol.getHeight(), 0.7f * capital.getHeight());
            EXPECT_LT (symbol.getHeight(), 1.5f * capital.getHeight());
        }

        // The arrow's bottom must sit above the baseline (y below zero) and its top below the H's
        // top (a larger y).
        EXPECT_LT (arrow.getBottom(), 0.0f);
        EXPECT_GT (arrow.getY(), capital.getY());
    }
}
