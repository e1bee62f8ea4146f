/*
 * Tests PhosphorTheme's mapping from a level and an intensity offset to an opaque colour for the
 * green and amber types, including the hot-white level of 0.95 and a floor on brightness. The
 * tests also check the background and font for each type, and listener notification. One theme is
 * reused across the cases through themeAt, which sets both the type and the offset before each
 * reading. CountingListener counts its calls and can record them in a shared order vector or act
 * from inside a notification.
 */
#include "gui/PhosphorTheme.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One expected colour: the type, the offset and the level to read, with the ARGB value it must
// produce.
struct ColourCase
{
    PhosphorThemeType type;
    float offset;
    float level;
    juce::uint32 argb;
};

constexpr auto green = PhosphorThemeType::P1Green;
constexpr auto amber = PhosphorThemeType::P3Amber;

// Returns the same theme, so a reading can be chained onto it; both settings are applied every
// time, so no case depends on the one before.
PhosphorTheme& themeAt (PhosphorTheme& theme, PhosphorThemeType type, float offset)
{
    theme.setType (type);
    theme.setIntensityOffset (offset);
    return theme;
}

// When given a vector, each call appends this listener's tag, so several listeners show the order
// they were called in; onChange runs inside the notification.
struct CountingListener : PhosphorTheme::Listener
{
    explicit CountingListener (std::vector<int>* order = nullptr, int id = 0) :
        calls (order),
        tag (id)
    {
    }
    void themeChanged() override
    {
        ++count;
        if (calls != nullptr)
            calls->push_back (tag);
        if (onChange)
            onChange();
    }

    int count = 0;
    std::vector<int>* calls;
    int tag;
    std::function<void()> onChange;
};
}   // namespace

TEST (PhosphorTheme, ColourTableOfBothThemesAtOffsetsZeroAndMinusOne)
{
    const std::vector<ColourCase> cases {
        { green, 0.0f, 0.18f, 0xFF23B023 }, { green, 0.0f, 0.3f, 0xFF25BC25 }, { green, 0.0f, 0.7f, 0xFF2DE22D }, { green, 0.0f, 0.85f, 0xFF30F130 }, { green, -1.0f, 0.18f, 0xFF0F500F }, { green, -1.0f, 0.3f, 0xFF115C11 }, { green, -1.0f, 0.7f, 0xFF198219 }, { green, -1.0f, 0.85f, 0xFF1C911C }, { amber, 0.0f, 0.18f, 0xFFFFA400 }, { amber, 0.0f, 0.3f, 0xFFFFA807 }, { amber, 0.0f, 0.7f, 0xFFFFB324 }, { amber, 0.0f, 0.85f, 0xFFFFB82E }, { amber, -1.0f, 0.18f, 0xFFFF8D00 }, { amber, -1.0f, 0.3f, 0xFFFF9100 }, { amber, -1.0f, 0.7f, 0xFFFF9C00 }, { amber, -1.0f, 0.85f, 0xFFFFA100 }, { amber, 1.0f, 0.85f, 0xFFFFCF67 },   // effective level 1.45, past bright and clamped per channel
    };

    PhosphorTheme theme;
    // As themeAt resets the type and offset, the cases may come in any order.
    for (const auto& c : cases)
        EXPECT_EQ (themeAt (theme, c.type, c.offset).getColour (c.level).getARGB(), c.argb)
            << (c.type == green ? "green" : "amber") << " offset " << c.offset << " level " << c.level;
}

TEST (PhosphorTheme, HotWhiteAtExactlyPointNineFiveWhateverTheOffset)
{
    PhosphorTheme theme;
    for (float offset : { -1.0f, 0.0f, 0.4f, 1.0f })
    {
        EXPECT_EQ (themeAt (theme, amber, offset).getColour (0.95f).getARGB(), 0xFFFFE0A0u);
        // This reads from the theme as themeAt left it on the line above; a level just under 0.95
        // is not hot white.
        EXPECT_NE (theme.getColour (0.9499f).getARGB(), 0xFFFFE0A0u);
        EXPECT_EQ (themeAt (theme, green, offset).getColour (0.95f).getARGB(), 0xFFDFFFE0u);
        EXPECT_NE (theme.getColour (0.9499f).getARGB(), 0xFFDFFFE0u);
    }
}

TEST (PhosphorTheme, NoColourIsDarkerThanASixPercentPeak)
{
    PhosphorTheme theme;
    for (auto type : { green, amber })
        for (float offset = -1.0f; offset <= 1.0f; offset += 0.25f)
            for (float level = 0.0f; level <= 1.5f; level += 0.01f)
            {
                const auto c = themeAt (theme, type, offset).getColour (level);
                EXPECT_GE (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()), 15) << offset << " " << level;
                EXPECT_EQ (c.getAlpha(), 255);
            }

    // Lifted, the darkest green keeps its hue: the largest channel at 0.06 of full.
    const auto lifted = themeAt (theme, green, -1.0f).getColour (-0.55f);
    EXPECT_EQ (lifted.getGreen(), 15);
    EXPECT_LT (lifted.getRed(), lifted.getGreen());

    // Where every channel reaches zero (levels below any the editor uses) the colour is the dim
    // colour at 6 %; amber's red never falls, dim and bright both being full red.
    EXPECT_EQ (themeAt (theme, green, -1.0f).getColour (-5.0f).getARGB(), 0xFF020A02u);
    EXPECT_EQ (themeAt (theme, amber, -1.0f).getColour (-5.0f).getARGB(), 0xFFFF0000u);
}

TEST (PhosphorTheme, SwitchingTypeLoadsItsColoursAndBackground)
{
    PhosphorTheme theme;
    // A new theme starts as amber with an offset of 0.
    EXPECT_EQ (theme.getType(), amber);
    EXPECT_EQ (theme.getIntensityOffset(), 0.0f);
    EXPECT_EQ (theme.getBackground().getARGB(), 0xFF0A0500u);

    theme.setType (green);
    EXPECT_EQ (theme.getBackground().getARGB(), 0xFF020802u);
    theme.setType (amber);
    EXPECT_EQ (theme.getBackground().getARGB(), 0xFF0A0500u);
}

TEST (PhosphorTheme, FontHeightsAndTypefacesPerTheme)
{
    PhosphorTheme theme;
    theme.loadEmbeddedTypefaces();

    const auto amberFont = theme.getFont (10.0f);
    EXPECT_NEAR (amberFont.getHeight(), 13.57f, 0.001f);
    EXPECT_EQ (amberFont.getTypefaceName(), "VT323");

    theme.setType (green);
    const auto greenFont = theme.getFont (10.0f);
    EXPECT_NEAR (greenFont.getHeight(), 11.5f, 0.001f);
    EXPECT_EQ (greenFont.getTypefaceName(), "Share Tech Mono");
    EXPECT_EQ (greenFont.getTypefacePtr(), theme.getTypeface());
    EXPECT_FALSE (greenFont.isBold() || greenFont.isItalic() || greenFont.isUnderlined());
}

TEST (PhosphorTheme, NotifiesOnlyRealChangesAndClampsTheOffset)
{
    PhosphorTheme theme;
    CountingListener listener;
    theme.addListener (&listener);
    theme.addListener (&listener);   // registering twice keeps one entry

    // Setting the values the theme already has notifies nothing.
    theme.setType (amber);
    theme.setIntensityOffset (0.0f);
    EXPECT_EQ (listener.count, 0);

    // 5 is held to 1 and notifies once.
    theme.setIntensityOffset (5.0f);
    EXPECT_EQ (theme.getIntensityOffset(), 1.0f);
    theme.setIntensityOffset (1.5f);   // clamps to the stored value
    EXPECT_EQ (listener.count, 1);

    // -3 is held to -1 and notifies a second time; switching to green notifies a third.
    theme.setIntensityOffset (-3.0f);
    EXPECT_EQ (theme.getIntensityOffset(), -1.0f);
    theme.setType (green);
    EXPECT_EQ (listener.count, 3);

    theme.removeListener (&listener);
    // Once removed, the listener hears nothing more.
    theme.setType (amber);
    EXPECT_EQ (listener.count, 3);
}

TEST (PhosphorTheme, ListenersHearInRegistrationOrderAndMayLeaveDuringTheCall)
{
    PhosphorTheme theme;
    std::vector<int> order;
    CountingListener first (&order, 1), second (&order, 2), third (&order, 3), fourth (&order, 4);

    for (auto* l : { &first, &second, &third, &fourth })
        theme.addListener (l);

    // The second listener removes itself and the third from inside its own call; the fourth is
    // still heard in that same pass, giving 1, 2, 4, and later changes reach only 1 and 4.
    second.onChange = [&]
    { theme.removeListener (&second); theme.removeListener (&third); };

    theme.setType (green);
    EXPECT_EQ (order, (std::vector<int> { 1, 2, 4 }));

    order.clear();
    theme.setType (amber);
    EXPECT_EQ (order, (std::vector<int> { 1, 4 }));
}
