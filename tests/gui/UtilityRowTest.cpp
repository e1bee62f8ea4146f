/*
 * Exercises the utility button row (A/B, copy, match, bypass) against a real processor and checks
 * parameters, button states, hover texts, layout and painted pixels. Each test builds a
 * RowFixture, which loads the theme's fonts, makes a processor and builds the row on that
 * processor's parameter tree and A/B slot manager, so clicks on the row reach the processor.
 * Whether the difference dot shows is judged by painting the row and counting pixels near the
 * bright theme colour just right of the copy button. The fixture switches PresetLocations'
 * start-from-default-preset setting off for its lifetime and sets it to true again in its
 * destructor.
 */
#include "support/GuiTestRig.h"
#include "support/ProcessorHarness.h"

#include "engine/ParameterIds.h"
#include "gui/TooltipStrip.h"
#include "gui/UtilityRow.h"
#include "presets/PresetLocations.h"

#include <gtest/gtest.h>

namespace
{
struct RowFixture
{
    RowFixture()
    {
        // This comes before ProcessorHarness::make below, so the processor is constructed with the
        // setting already off.
        PresetLocations::setStartFromDefaultPreset (false);
        theme.loadEmbeddedTypefaces();
        processor = ProcessorHarness::make();
        row = std::make_unique<UtilityRow> (theme, processor->getParameterTree(), processor->getABSlotManager());
        row->setSize (760, 30);
        // Every reported text is recorded, empty ones included, so a test can compare the whole
        // sequence of enters and exits.
        row->onHoverText = [this] (const juce::String& t)
        { hover.add (t); };
    }

    ~RowFixture() { PresetLocations::setStartFromDefaultPreset (true); }

    /** Whether the difference dot right of the copy button is drawn. */
    bool dotShows()
    {
        const auto image = GuiTestRig::paint (*row);
        const auto c = row->getCopyButton().getBounds();
        // Probes a 4 x 4 square starting 2 px right of the copy button and centred on it. With the
        // copy button at (67, 1, 48, 28), that is x 117..120, y 13..16. One pixel within 40 of the
        // colour counts as the dot.
        return GuiTestRig::countPixelsNear (image, { c.getRight() + 2, c.getY() + c.getHeight() / 2 - 2, 4, 4 },
                                            theme.getColour (0.85f), 40)
               > 0;
    }

    // Members are built in declaration order, so seams exists before the theme, processor and row,
    // and is destroyed after them.
    GuiTestRig::FakeSeams seams;
    PhosphorTheme theme;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<UtilityRow> row;
    juce::StringArray hover;
};

// These are the copy button's two labels. The literal is split so that the letter after the
// escapes is not read as another hex digit of the last escape.
const juce::String aToB = juce::String::fromUTF8 ("A\xe2\x86\x92"
                                                  "B");
const juce::String bToA = juce::String::fromUTF8 ("B\xe2\x86\x92"
                                                  "A");
}   // namespace

TEST (UtilityRow, ABSwitchingCopyingAndTheDifferenceDot)
{
    RowFixture f;
    auto& ab = f.row->getABButton();
    auto& copy = f.row->getCopyButton();

    EXPECT_TRUE (ab.isA);
    EXPECT_EQ (copy.getButtonText(), aToB);
    EXPECT_FALSE (f.dotShows());

    // Each click on the A/B button flips the active slot. The expected copy label flips with it.
    GuiTestRig::click (ab, { 40.0f, 14.0f });   // first switch: B starts as a copy of A
    EXPECT_FALSE (ab.isA);
    EXPECT_EQ (copy.getButtonText(), bToA);
    EXPECT_FALSE (f.dotShows());

    ProcessorHarness::setParameter (*f.processor, ParameterIds::gain, 6.0f);
    GuiTestRig::click (ab, { 10.0f, 14.0f });   // back to A: B holds the change
    EXPECT_TRUE (ab.isA);
    EXPECT_TRUE (f.dotShows());

    // This is A's live gain, read after switching back to A. Copying A to B must leave it
    // unchanged while making the slots equal, which hides the dot.
    const float gainOnA = f.processor->getParameterTree().getRawParameterValue (ParameterIds::gain)->load();
    GuiTestRig::click (copy, { 20.0f, 14.0f });   // A→B makes them equal; live values stay
    EXPECT_FALSE (f.dotShows());
    EXPECT_EQ (f.processor->getParameterTree().getRawParameterValue (ParameterIds::gain)->load(), gainOnA);
    EXPECT_EQ (copy.getButtonText(), aToB);
}

TEST (UtilityRow, AReopenedRowShowsTheProcessorsActiveSlot)
{
    RowFixture f;
    // The slot is toggled on the manager before a second row is built, so the new row must take
    // its state from the manager when it is constructed.
    f.processor->getABSlotManager().toggle();
    UtilityRow again (f.theme, f.processor->getParameterTree(), f.processor->getABSlotManager());
    EXPECT_FALSE (again.getABButton().isA);
    EXPECT_EQ (again.getCopyButton().getButtonText(), bToA);
}

TEST (UtilityRow, BypassFollowsClicksAndAutomationAndDrawsPressedUnlit)
{
    RowFixture f;
    auto& bypass = f.row->getBypassButton();
    auto* param = f.processor->getParameterTree().getParameter (ParameterIds::bypass);
    // Counts pixels within 20 of the bright colour inside the bypass button, inset by 3. Lit means
    // more than 500 pixels above the unlit baseline taken first.
    auto litPixels = [&f, &bypass]
    {
        const auto image = GuiTestRig::paint (*f.row);
        return GuiTestRig::countPixelsNear (image, bypass.getBounds().reduced (3), f.theme.getColour (0.85f), 20);
    };

    const int unlit = litPixels();
    GuiTestRig::click (bypass, { 20.0f, 14.0f });
    EXPECT_GT (param->getValue(), 0.5f);
    EXPECT_TRUE (bypass.getToggleState());
    EXPECT_GT (litPixels(), unlit + 500);

    // The toggle state stays on while the pressed state is set, so only the painting is being
    // checked here.
    bypass.setState (juce::Button::buttonDown);   // held down on a lit button: drawn unlit
    EXPECT_LT (litPixels(), unlit + 500);
    bypass.setState (juce::Button::buttonNormal);

    // The check comes only after pumping messages, which gives the button time to pick up the
    // parameter change.
    param->setValueNotifyingHost (0.0f);   // host automation switches it off
    GuiTestRig::pumpMessages (50);
    EXPECT_FALSE (bypass.getToggleState());
    EXPECT_LT (litPixels(), unlit + 500);
}

TEST (UtilityRow, HelpTextsOnEnterAndExit)
{
    RowFixture f;
    // The row's own mouseEnter and mouseExit are called with events whose component is the given
    // child at (5, 5), so no real pointer is needed.
    auto enter = [&f] (juce::Component& c)
    { f.row->mouseEnter (GuiTestRig::mouseEvent (c, { 5.0f, 5.0f })); };
    auto exit = [&f] (juce::Component& c)
    { f.row->mouseExit (GuiTestRig::mouseEvent (c, { 5.0f, 5.0f })); };

    enter (f.row->getABButton());
    exit (f.row->getABButton());
    enter (f.row->getCopyButton());   // straight from AB onto copy: the text comes back
    enter (f.row->getMatchButton());
    enter (f.row->getBypassButton());
    enter (*f.row);
    exit (*f.row);

    // Seven calls give six texts, so one of the two calls on the row itself reports nothing.
    // Entering copy reports the A/B text again.
    const juce::StringArray expected { UtilityRow::abHelpText, juce::String(), UtilityRow::abHelpText,
                                       UtilityRow::matchHelpText, UtilityRow::bypassHelpText, juce::String() };
    EXPECT_EQ (f.hover, expected);
}

TEST (UtilityRow, LayoutAtFullWidthAndWhenSqueezed)
{
    RowFixture f;
    // At 760 wide: AB spans 7..63, copy 67..115, match 585..673 and bypass 681..759.
    EXPECT_EQ (f.row->getABButton().getBounds(), juce::Rectangle<int> (7, 1, 56, 28));
    EXPECT_EQ (f.row->getCopyButton().getBounds(), juce::Rectangle<int> (67, 1, 48, 28));
    EXPECT_EQ (f.row->getMatchButton().getBounds(), juce::Rectangle<int> (585, 1, 88, 28));
    EXPECT_EQ (f.row->getBypassButton().getBounds(), juce::Rectangle<int> (681, 1, 78, 28));

    // At 200 wide, copy still ends at 115. Bypass shrinks to 76 and ends at 199, and match
    // collapses to zero width.
    f.row->setSize (200, 30);
    EXPECT_EQ (f.row->getCopyButton().getRight(), 115);   // the left-hand slots keep their 116 units
    EXPECT_EQ (f.row->getBypassButton().getBounds(), juce::Rectangle<int> (123, 1, 76, 28));
    EXPECT_EQ (f.row->getMatchButton().getWidth(), 0);

    // For each width, down to 0, no button may have a negative width and no two non-empty buttons
    // may overlap. Empty bounds are left out because a zero-width button may sit anywhere.
    for (int width : { 0, 5, 60, 120, 150, 200, 300 })
    {
        f.row->setSize (width, 30);
        juce::Array<juce::Rectangle<int>> shown;
        for (auto* b : std::initializer_list<juce::Component*> { &f.row->getABButton(), &f.row->getCopyButton(),
                                                                 &f.row->getMatchButton(), &f.row->getBypassButton() })
        {
            EXPECT_GE (b->getWidth(), 0) << width;
            for (auto other : shown)
                EXPECT_FALSE (other.intersects (b->getBounds())) << width;
            if (! b->getBounds().isEmpty())
                shown.add (b->getBounds());
        }
    }
}

TEST (TooltipStrip, LongTextEndsWithAnEllipsis)
{
    GuiTestRig::FakeSeams seams;
    PhosphorTheme theme;
    theme.loadEmbeddedTypefaces();
    TooltipStrip strip (theme);
    strip.setSize (200, 22);
    strip.text = UtilityRow::matchHelpText;

    // The image is painted at scale 2, so the region at x 300..399 is the strip's right quarter,
    // and x 0..15 is its first 8 units.
    const auto image = GuiTestRig::snapshot (strip, "tooltip-strip-ellipsis", 2.0f);
    // Text reaches the right end (shortened, not cut off at the left).
    EXPECT_GT (GuiTestRig::countPixelsNear (image, { 300, 4, 100, 40 }, theme.getColour (0.3f), 30), 0);
    EXPECT_EQ (GuiTestRig::countPixelsDifferentFrom (image, { 0, 2, 16, 40 }, juce::Colours::transparentBlack, 0), 0)
        << "no text in the left margin";
}

TEST (UtilityRow, Snapshot)
{
    RowFixture f;
    // Toggling to B, raising its gain and toggling back makes the slots differ. The toggles go to
    // the manager, not the row, so the copy label is refreshed by hand.
    f.processor->getABSlotManager().toggle();
    ProcessorHarness::setParameter (*f.processor, ParameterIds::gain, 3.0f);
    f.processor->getABSlotManager().toggle();
    f.row->updateCopyLabel();
    GuiTestRig::click (f.row->getBypassButton(), { 20.0f, 14.0f });
    GuiTestRig::snapshot (*f.row, "utility-row", 2.0f);
}
