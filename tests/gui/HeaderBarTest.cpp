/*
 * Tests HeaderBar's hit areas, help texts, theme switch, menu and brightness slider. HeaderFixture
 * routes every bar callback into lists the tests read back, and its FakeSeams captures the menus
 * and URL opens the bar requests. Tests click or move at exact pixels of a 760 × 34 bar, probing
 * the first and last pixel of each area and the one just past it. Other tests check that a menu
 * choice arriving after the bar is destroyed is ignored, and take snapshots of both themes.
 */
#include "support/GuiTestRig.h"

#include "gui/controls/LoudnessPanelRefresh.h"
#include "gui/HeaderBar.h"

#include <gtest/gtest.h>

namespace
{
struct HeaderFixture
{
    HeaderFixture()
    {
        // Loads the fonts the bar paints with, for the snapshot and size tests.
        theme.loadEmbeddedTypefaces();
        bar.setSize (760, 34);
        bar.onHoverText = [this] (const juce::String& t)
        { hover.add (t); };
        bar.onAbout = [this]
        { calls.add ("about"); };
        bar.onOpenManual = [this] (int id)
        { calls.add ("manual " + juce::String (id)); };
        bar.onOpenPresetFolder = [this]
        { calls.add ("folder"); };
        bar.onSetDefaultSize = [this]
        { calls.add ("size"); };
    }

    // Members are built in declaration order, so seams and theme exist before bar and outlive it.
    // Every request the bar makes therefore reaches this fake.
    GuiTestRig::FakeSeams seams;
    PhosphorTheme theme;
    juce::Array<PhosphorThemeType> themeChoices;
    juce::Array<float> brightness;
    juce::StringArray hover, calls;
    // The constructor callbacks only record the chosen theme and brightness; the bar applies
    // neither itself.
    HeaderBar bar { theme, [this] (PhosphorThemeType t)
                    { themeChoices.add (t); },
                    [this] (float x)
                    { brightness.add (x); } };
};

/** Every item of a menu and its sub-menus as "path=ID". */
void listItems (const juce::PopupMenu& menu, const juce::String& path, juce::StringArray& out)
{
    // Recurses into sub-menus, adding "Name>" to the path, and writes each separator as "-".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add ("-");
        else if (item.subMenu != nullptr)
            listItems (*item.subMenu, path + item.text + ">", out);
        else
            out.add (path + item.text + "=" + juce::String (item.itemID));
    }
}
}   // namespace

TEST (HeaderBar, ThemeSwitchSplitsAtWMinus102AndIgnoresTheSelectedSegment)
{
    HeaderFixture f;
    const int W = 760;

    // The split falls at W − 102 = 658, which belongs to the amber segment, while 657 belongs to
    // green. A click on the segment already selected reports nothing.
    GuiTestRig::click (f.bar, { (float) (W - 102), 17.0f });   // amber is already selected
    EXPECT_TRUE (f.themeChoices.isEmpty());

    GuiTestRig::click (f.bar, { (float) (W - 103), 17.0f });
    ASSERT_EQ (f.themeChoices.size(), 1);
    EXPECT_EQ (f.themeChoices[0], PhosphorThemeType::P1Green);
    EXPECT_EQ (f.theme.getType(), PhosphorThemeType::P3Amber) << "the bar leaves the change to the editor";

    f.theme.setType (PhosphorThemeType::P1Green);
    GuiTestRig::click (f.bar, { (float) (W - 102), 17.0f });
    ASSERT_EQ (f.themeChoices.size(), 2);
    EXPECT_EQ (f.themeChoices[1], PhosphorThemeType::P3Amber);

    // x 718 is just right of the switch, and y 5 at x 610 is above it, so neither click reports a
    // choice.
    GuiTestRig::click (f.bar, { (float) (W - 42), 17.0f });   // just outside the switch
    GuiTestRig::click (f.bar, { (float) (W - 150), 5.0f });
    EXPECT_EQ (f.themeChoices.size(), 2);
}

TEST (HeaderBar, HelpTextsByArea)
{
    HeaderFixture f;
    const juce::String title = juce::String::fromUTF8 ("T73 Olvex \xc2\xb7 Stabilizing Limiter");
    const juce::String menu = juce::String::fromUTF8 ("Open the menu \xe2\x80\x94 About, Manuals");
    const juce::String layout = "Channel layout Olvex is currently processing";
    const juce::String themes = "Switch between P1 green and P3 amber phosphor themes";
    const juce::String bright = juce::String::fromUTF8 ("Display brightness \xe2\x80\x94 adjust phosphor temperature");

    // The slider covers x 472–581 and y 6–27 inclusive, and the cases below probe its corners.
    EXPECT_EQ (f.bar.getBrightnessSlider().getBounds(), juce::Rectangle<int> (472, 6, 110, 22));

    // An empty string means no help text. For example, the title area begins at x 3 and the layout
    // area spans x 228–307.
    const std::pair<juce::Point<int>, juce::String> cases[] = {
        { { 2, 17 }, {} },
        { { 3, 17 }, title },
        { { 200, 17 }, title },
        { { 222, 33 }, title },
        { { 227, 17 }, {} },
        { { 228, 17 }, layout },
        { { 307, 17 }, layout },
        { { 308, 17 }, {} },
        { { 472, 6 }, bright },
        { { 581, 27 }, bright },
        { { 471, 17 }, {} },
        { { 598, 6 }, themes },
        { { 717, 27 }, themes },
        { { 718, 17 }, {} },
        { { 726, 5 }, {} },
        { { 726, 6 }, menu },
        { { 751, 27 }, menu },
        { { 752, 17 }, {} },
    };
    for (const auto& [p, text] : cases)
        EXPECT_EQ (f.bar.helpTextAt (p), text) << p.toString();

    // With no layout text, the layout area gives no help.
    f.bar.layoutText = {};
    EXPECT_EQ (f.bar.helpTextAt ({ 250, 17 }), juce::String());

    // Over the slider the event comes from the slider in its own coordinates.
    auto& slider = f.bar.getBrightnessSlider();
    // The slider sends events in its own coordinates. The move yields the brightness text, and the
    // exit yields an empty string, hence the trailing "|".
    f.bar.mouseMove (GuiTestRig::mouseEvent (slider, { 10.0f, 10.0f }));
    f.bar.mouseExit (GuiTestRig::mouseEvent (slider, { 200.0f, 10.0f }));
    EXPECT_EQ (f.hover.joinIntoString ("|"), bright + "|");
}

TEST (HeaderBar, SmallBarsKeepAMenuButtonAndGiveTheSliderNoNegativeWidth)
{
    HeaderFixture f;
    f.bar.setSize (300, 20);   // h' = 24: a 12-unit button from y 4
    // At this size, help for the menu button starts at y 4 and ends after y 15.
    EXPECT_TRUE (f.bar.helpTextAt ({ 280, 4 }).startsWith ("Open the menu"));
    EXPECT_TRUE (f.bar.helpTextAt ({ 280, 15 }).startsWith ("Open the menu"));
    EXPECT_FALSE (f.bar.helpTextAt ({ 280, 16 }).startsWith ("Open the menu"));

    // At width 16 there is no room for the slider. Its width becomes 0 rather than negative, and
    // painting must still complete.
    f.bar.setSize (16, 34);
    EXPECT_EQ (f.bar.getBrightnessSlider().getWidth(), 0);
    GuiTestRig::paint (f.bar);
}

TEST (HeaderBar, MenuItemsAndTheirActions)
{
    HeaderFixture f;
    // x 740 falls inside the menu button, so the click opens the menu through the seams.
    GuiTestRig::click (f.bar, { 740.0f, 17.0f });
    ASSERT_EQ (f.seams.menus.size(), 1u);

    juce::StringArray items;
    listItems (f.seams.menus.back().menu, {}, items);
    EXPECT_EQ (items.joinIntoString ("|"),
               "About=1|-|Manuals>Quick Guides=4|Manuals>EN>Dark=8|Manuals>EN>Print=9|Manuals>DE>Dark=10|"
               "Manuals>DE>Print=11|Manuals>JA>Dark=12|Manuals>JA>Print=13|Open Preset Folder=14|Set Default Size=15");

    // Ids 0, 2 and 99 are not items and must trigger nothing. Id 4 opens the quick-guide URL
    // through the seams instead of a callback, which is why it is missing from calls.
    for (int id : { 1, 4, 8, 9, 10, 11, 12, 13, 14, 15, 0, 2, 99 })
        f.seams.chooseMenuItem (id);

    EXPECT_EQ (f.calls.joinIntoString (","), "about,manual 8,manual 9,manual 10,manual 11,manual 12,manual 13,folder,size");
    ASSERT_EQ (f.seams.openedUrls.size(), 1u);
    EXPECT_EQ (f.seams.openedUrls[0].toString (false), HeaderBar::quickGuideUrl.toString (false));
}

TEST (HeaderBar, AChoiceArrivingAfterTheBarIsGoneDoesNothing)
{
    GuiTestRig::FakeSeams seams;
    PhosphorTheme theme;
    int calls = 0;
    {
        // The bar lives only in this block, while seams, declared earlier, outlives it.
        HeaderBar bar (theme, {}, {});
        bar.setSize (760, 34);
        bar.onAbout = [&calls]
        { ++calls; };
        bar.openMenu();
    }
    ASSERT_EQ (seams.menus.size(), 1u);
    // The choice arrives after the bar is destroyed, and onAbout must not run.
    seams.chooseMenuItem (HeaderBar::aboutItem);
    EXPECT_EQ (calls, 0);
}

TEST (HeaderBar, BrightnessSliderReportsMovesAndReturnsToZero)
{
    HeaderFixture f;
    auto& slider = f.bar.getBrightnessSlider();
    // Synchronous notification makes the callback run before the check.
    slider.setValue (-0.5, juce::sendNotificationSync);
    EXPECT_EQ (f.brightness.getLast(), -0.5f);
    // A double-click returns the slider to 0 and reports that value.
    GuiTestRig::doubleClick (slider, { 50.0f, 10.0f });
    EXPECT_EQ (f.brightness.getLast(), 0.0f);
}

TEST (HeaderBar, LayoutTextsOfUnnamedLayouts)
{
    using Set = juce::AudioChannelSet;
    // Layouts without a name read as "N.0 (Nch)", for 6 and for 16 discrete channels alike.
    EXPECT_EQ (LoudnessPanelRefresh::layoutNameOf (Set::create6point0(), 0), "6.0 (6ch)");
    EXPECT_EQ (LoudnessPanelRefresh::layoutNameOf (Set::discreteChannels (16), 0), "16.0 (16ch)");
    EXPECT_EQ (LoudnessPanelRefresh::layoutNameOf (Set::create9point1point6(), 1), "9.1.6");
}

TEST (HeaderBar, Snapshot)
{
    HeaderFixture f;
    f.bar.layoutText = "7.1.4";
    // Painted at scale 2, once per theme, then joined side by side.
    auto amber = GuiTestRig::paint (f.bar, 2.0f);
    f.theme.setType (PhosphorThemeType::P1Green);
    auto green = GuiTestRig::paint (f.bar, 2.0f);
    GuiTestRig::saveSnapshot (GuiTestRig::sideBySide ({ amber, green }, juce::Colours::black), "header-bar");
}
