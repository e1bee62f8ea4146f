/*
 * Drives the six-knob ControlsRow and its value fields through a rig that places the row in a
 * themed content component. The tests check value formatting, typed and parsed input, Tab
 * navigation, layout, mouse gestures, hover text, highlight, theme colours and accessibility.
 * RowRig builds the row 760 px wide, so each knob is about 126 px, and tests that need 100 px
 * columns resize it first. Value fields are opened by calling showEditor directly. Commits and
 * moves that Tab posts happen only after the message queue is pumped, so every Tab press is
 * followed by pumpMessages before anything is checked.
 */
#include "ThemedRig.h"

#include "gui/controls/ControlsRow.h"

#include "engine/ParameterIds.h"
#include "engine/ParameterTable.h"
#include "gui/controls/ValueTabChain.h"

#include <gtest/gtest.h>

namespace
{
struct RowRig : ThemedRig
{
    explicit RowRig (float scale = 1.0f) :
        ThemedRig (scale)
    {
        content.addAndMakeVisible (row);
        // 760 px across six knobs gives the 126 px knob width that the dial and drag-distance
        // checks below rely on.
        row.setBounds (10, 429, 760, 84);
    }

    // The index must be 0 to 5 and follows the row's own knob order, which the enum below mirrors
    // and the first test pins down.
    PhosphorKnob& knob (int index) { return *row.getKnobs()[(size_t) index]; }

    /** Opens a knob's value field as a single click does. (Label::mouseUp asks contains(),
        which is false for every component without a window, so the click itself is made only
        in the real-window tests.) */
    juce::TextEditor& openField (PhosphorKnob& k)
    {
        auto& label = k.getValueLabel();
        // These checks run on every open, so each test that opens a field also confirms
        // single-click editing with no double-click editing.
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_FALSE (label.isEditableOnDoubleClick());
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        // showEditor is expected to create the editor at once; a null here means the label did not
        // start editing.
        jassert (editor != nullptr);
        return *editor;
    }

    /** Clicks the field, replaces its text and presses Return. */
    void typeInto (PhosphorKnob& k, const juce::String& text)
    {
        auto& editor = openField (k);
        // Selecting everything first makes the typed text replace the shown value instead of being
        // inserted into it.
        editor.selectAll();
        GuiTestRig::typeText (editor, text);
        GuiTestRig::pressKeyAndSettle (editor, juce::KeyPress (juce::KeyPress::returnKey));
    }

    // Built from the rig's theme and parameter state before the constructor body runs, so the body
    // can add it and set its bounds.
    ControlsRow row { theme, parameters() };
};

// Knob indices in the row's left-to-right order. The first test checks them against the titles, so
// reordering the row would need this list changed too.
enum
{
    gain,
    composure,
    grip,
    energy,
    foresight,
    ceiling
};

// Wraps fromUTF8 so that escaped multi-byte sequences in the test strings compare equal to the
// widgets' text.
juce::String utf8 (const char* s)
{
    return juce::String::fromUTF8 (s);
}
}   // namespace

TEST (Knobs, RowHoldsTheSixKnobsInOrderWithTheirTexts)
{
    RowRig rig;
    const char* titles[] = { "GAIN", "COMPOSURE", "GRIP", "ENERGY", "FORESIGHT", "CEILING" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (rig.knob (i).getTitleText(), titles[i]);

    // The named getters must return the very objects held in the knob list.
    EXPECT_EQ (&rig.knob (gain), &rig.row.getGainKnob());
    EXPECT_EQ (&rig.knob (foresight), &rig.row.getForesightKnob());
    EXPECT_EQ (rig.knob (ceiling).getHelpTextOfKnob(), utf8 ("Final true-peak output limit \xe2\x80\x94 output should land at this value"));
}

TEST (Knobs, ValueTexts)
{
    RowRig rig;
    struct Case
    {
        int knob;
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { gain, ParameterIds::gain, 1.5f, "+1.5 dB" },
        { gain, ParameterIds::gain, 0.0f, "0.0 dB" },
        { gain, ParameterIds::gain, -3.0f, "-3.0 dB" },
        { gain, ParameterIds::gain, 12.0f, "+12.0 dB" },
        { composure, ParameterIds::composure, 37.6f, "38" },
        { composure, ParameterIds::composure, 0.0f, "0" },
        { foresight, ParameterIds::foresight, 99.5f, "100" },
        { ceiling, ParameterIds::ceiling, -1.0f, "-1.0 dB" },
        { ceiling, ParameterIds::ceiling, -24.0f, "-24.0 dB" },
    };

    for (const auto& c : cases)
    {
        // Each case sets the parameter through the rig and reads both the formatter and the label,
        // so it also proves that a parameter change reaches the label with no UI event. Gain shows
        // a sign and one decimal, with no sign for 0. Composure and foresight round to whole
        // numbers: 37.6 gives 38 and 99.5 gives 100.
        rig.setParameter (c.id, c.value);
        EXPECT_EQ (rig.knob (c.knob).formatValue(), c.text) << c.id << " " << c.value;
        EXPECT_EQ (rig.knob (c.knob).getValueLabel().getText(), c.text) << c.id << " " << c.value;
    }
}

TEST (Knobs, ClickOpensTheFieldWithTheValueWithoutUnitsAllSelected)
{
    RowRig rig;
    rig.setParameter (ParameterIds::gain, 1.5f);

    auto& editor = rig.openField (rig.knob (gain));
    // The field holds the displayed number with the " dB" suffix removed. The highlighted range
    // 0..4 covers all four characters of "+1.5".
    EXPECT_EQ (editor.getText(), "+1.5");
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, 4));
    // The editor must be the subclass that sees Tab, or Tab navigation could not reach a chain.
    EXPECT_NE (dynamic_cast<EditableValueLabel::TabAwareEditor*> (&editor), nullptr);

    // The field in the theme's editing colours.
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), rig.theme.getColour (0.85f));
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), rig.theme.getBackground().brighter (0.06f));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), rig.theme.getColour (0.85f).withAlpha ((juce::uint8) 0x4c));
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (editor.getFont(), rig.theme.getFont (12.0f));

    // Typing "4" replaces the fully selected "+1.5", so the field holds just "4" in the snapshot
    // and at commit.
    GuiTestRig::typeText (editor, "4");
    const auto row = GuiTestRig::paint (rig.row, 2.0f);
    // The row was painted at scale 2, so the knob's logical bounds, widened by 20 px on each side,
    // are doubled to crop the same area of the image.
    GuiTestRig::saveSnapshot (row.getClippedImage (rig.knob (gain).getBounds().expanded (20, 0) * 2), "value-field-editing-amber-2x");
    GuiTestRig::pressKeyAndSettle (editor, juce::KeyPress (juce::KeyPress::returnKey));

    // Return commits the entry: 4 reaches the parameter, the label reformats to "+4.0 dB" and the
    // editor is gone.
    EXPECT_FLOAT_EQ (rig.parameter (ParameterIds::gain), 4.0f);
    EXPECT_EQ (rig.knob (gain).getValueLabel().getText(), "+4.0 dB");
    EXPECT_EQ (rig.knob (gain).getValueLabel().getCurrentTextEditor(), nullptr);
}

TEST (Knobs, EscapeLeavesTheValueUnchanged)
{
    RowRig rig;
    rig.setParameter (ParameterIds::gain, 1.5f);

    auto& editor = rig.openField (rig.knob (gain));
    // Without a window nothing holds keyboard focus, and a label whose field has no focus commits
    // each text change at once; so the text is put in without a change message here.
    editor.setText ("7", false);
    // Escape drops the field text, so the parameter and the label keep 1.5.
    GuiTestRig::pressKeyAndSettle (editor, juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_FLOAT_EQ (rig.parameter (ParameterIds::gain), 1.5f);
    EXPECT_EQ (rig.knob (gain).getValueLabel().getText(), "+1.5 dB");
}

TEST (Knobs, TypedEntryIsLimitedToTheRangeAndNeverHandsOnANonNumber)
{
    RowRig rig;
    struct Case
    {
        int knob;
        const char* id;
        const char* typed;
        float expected;
        const char* shown;
    };
    // The cases cover unit text and spaces, an escaped non-ASCII prefix that must read as a minus
    // sign, clamping to the range (gain 40 gives 12, composure 200 gives 100) and gain's 0.1 step
    // (1.26 gives 1.3). They also cover non-numbers, non-finite words and overflow, each of which
    // lands on 0.
    const Case cases[] = {
        { gain, ParameterIds::gain, "3.5", 3.5f, "+3.5 dB" },
        { gain, ParameterIds::gain, "  -2 dB", -2.0f, "-2.0 dB" },
        { gain, ParameterIds::gain, "\xe2\x88\x92"
                                    "6",
          -6.0f, "-6.0 dB" },
        { gain, ParameterIds::gain, "40", 12.0f, "+12.0 dB" },
        { gain, ParameterIds::gain, "1.26", 1.3f, "+1.3 dB" },
        { composure, ParameterIds::composure, "200", 100.0f, "100" },
        { composure, ParameterIds::composure, "abc", 0.0f, "0" },
        { composure, ParameterIds::composure, "nan", 0.0f, "0" },
        { grip, ParameterIds::grip, "inf", 0.0f, "0" },
        { grip, ParameterIds::grip, "-inf", 0.0f, "0" },
        { energy, ParameterIds::energy, "1e999", 0.0f, "0" },
        { energy, ParameterIds::energy, "5e1", 50.0f, "50" },
        { ceiling, ParameterIds::ceiling, "abc", 0.0f, "0.0 dB" },
        { ceiling, ParameterIds::ceiling, "NaN dB", 0.0f, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        // The start is -1 when the case expects 0 and 0 otherwise. Each expected value therefore
        // differs from the start, and a pass proves the typed entry wrote it; for the non-numbers
        // this shows they set 0 rather than leaving the value alone.
        rig.setParameter (c.id, c.expected == 0.0f ? -1.0f : 0.0f);   // start away from the result
        rig.typeInto (rig.knob (c.knob), utf8 (c.typed));

        const float value = rig.parameter (c.id);
        // Both the parameter and the knob's slider are checked for a finite value, and the label
        // must show the clamped or fallback value.
        EXPECT_TRUE (std::isfinite (value)) << c.typed;
        EXPECT_NEAR (value, c.expected, 1.0e-4f) << c.typed;
        EXPECT_TRUE (std::isfinite (rig.knob (c.knob).getSlider().getValue())) << c.typed;
        EXPECT_EQ (rig.knob (c.knob).getValueLabel().getText(), c.shown) << c.typed;
    }

    // The engine's mirror never saw a NaN either.
    for (auto m : { ParameterTable::gain, ParameterTable::composure, ParameterTable::grip, ParameterTable::energy,
                    ParameterTable::ceiling })
        EXPECT_TRUE (std::isfinite (rig.processor->getMirror (m)));
}

TEST (Knobs, ReadingANumber)
{
    struct Case
    {
        const char* text;
        std::optional<double> number;
    };
    // readNumber takes a leading number after optional spaces and sign and ignores what follows
    // ("-0.5dB", "2e1x" gives 20). An exponent with no digits is dropped ("2e" gives 2). Text
    // before the digits, a bare sign or point, the empty string, non-finite words and values that
    // overflow a double ("1e999", "-1e400") give no number.
    const Case cases[] = {
        { "3.5", 3.5 },
        { "  +4", 4.0 },
        { "-0.5dB", -0.5 },
        { ".5", 0.5 },
        { "7.", 7.0 },
        { "2e1x", 20.0 },
        { "2e", 2.0 },
        { "1e-2", 0.01 },
        { "\xe2\x88\x92"
          "3",
          -3.0 },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "-", std::nullopt },
        { ".", std::nullopt },
        { "dB 3", std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "-infinity", std::nullopt },
        { "1e999", std::nullopt },
        { "-1e400", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditableValueLabel::readNumber (utf8 (c.text)), c.number) << c.text;
}

TEST (Knobs, TabAndShiftTabWalkTheChainWithWrapAndCommitTheFieldLeft)
{
    RowRig rig;
    // A seventh knob outside the row. The chain works on value labels rather than on the row, so
    // its stops are the six row fields followed by TRIM.
    PhosphorKnob trim (rig.theme, rig.parameters(), ParameterIds::trim, "TRIM", " dB", "Final output trim");
    rig.content.addAndMakeVisible (trim);
    trim.setBounds (600, 300, 100, 84);

    ValueTabChain chain;
    // With wrap on, Tab past the last stop goes to the first, and Shift-Tab before the first goes
    // to the last.
    chain.wrap = true;
    for (auto* k : rig.row.getKnobs())
        chain.addStop (&k->getValueLabel());
    chain.addStop (&trim.getValueLabel());

    const auto tab = juce::KeyPress (juce::KeyPress::tabKey);
    const auto shiftTab = juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    const auto isOpen = [] (PhosphorKnob& k)
    { return k.getValueLabel().getCurrentTextEditor() != nullptr; };

    // CEILING: type -2, Tab: the value is committed and TRIM's field opens.
    auto& ceilingField = rig.openField (rig.knob (ceiling));
    ceilingField.selectAll();
    GuiTestRig::typeText (ceilingField, "-2");
    // pressKey returns true when the editor took the Tab. The commit and the move to the next stop
    // are posted, so CEILING's field stays open until the messages are pumped.
    EXPECT_TRUE (GuiTestRig::pressKey (ceilingField, tab));
    EXPECT_TRUE (isOpen (rig.knob (ceiling)));   // nothing happens before the message loop runs
    GuiTestRig::pumpMessages();

    EXPECT_FLOAT_EQ (rig.parameter (ParameterIds::ceiling), -2.0f);
    EXPECT_FALSE (isOpen (rig.knob (ceiling)));
    ASSERT_TRUE (isOpen (trim));
    // TRIM opens showing its value 0 as "0.0" with no unit, the same stripping the row knobs get.
    EXPECT_EQ (trim.getValueLabel().getCurrentTextEditor()->getText(), "0.0");

    // TRIM: Tab wraps to GAIN.
    GuiTestRig::pressKey (*trim.getValueLabel().getCurrentTextEditor(), tab);
    GuiTestRig::pumpMessages();
    EXPECT_FALSE (isOpen (trim));
    ASSERT_TRUE (isOpen (rig.knob (gain)));

    // GAIN: Shift-Tab wraps back to TRIM.
    GuiTestRig::pressKey (*rig.knob (gain).getValueLabel().getCurrentTextEditor(), shiftTab);
    GuiTestRig::pumpMessages();
    ASSERT_TRUE (isOpen (trim));

    // Shift-Tab from TRIM goes to CEILING.
    GuiTestRig::pressKey (*trim.getValueLabel().getCurrentTextEditor(), shiftTab);
    GuiTestRig::pumpMessages();
    ASSERT_TRUE (isOpen (rig.knob (ceiling)));

    // Without wrap the ends stop: Tab from TRIM closes it and opens nothing.
    chain.wrap = false;
    // Tab from CEILING moves to TRIM as before. The second Tab, from the last stop with wrap off,
    // only closes TRIM.
    GuiTestRig::pressKey (*rig.knob (ceiling).getValueLabel().getCurrentTextEditor(), tab);
    GuiTestRig::pumpMessages();
    GuiTestRig::pressKey (*trim.getValueLabel().getCurrentTextEditor(), tab);
    GuiTestRig::pumpMessages();
    for (auto* k : rig.row.getKnobs())
        EXPECT_FALSE (isOpen (*k));
    EXPECT_FALSE (isOpen (trim));
}

TEST (Knobs, TabMessageAfterTheFieldIsGoneDoesNothing)
{
    RowRig rig;
    int tabs = 0;
    {
        // The knob lives in an inner scope, so it is destroyed while its Tab message is still
        // queued. Pumping afterwards must not call onTab for the destroyed label.
        PhosphorKnob knob (rig.theme, rig.parameters(), ParameterIds::trim, "TRIM", " dB", {});
        knob.setSize (100, 84);
        knob.getValueLabel().onTab = [&]
        { ++tabs; };
        auto& field = rig.openField (knob);
        GuiTestRig::pressKey (field, juce::KeyPress (juce::KeyPress::tabKey));
    }
    GuiTestRig::pumpMessages();
    EXPECT_EQ (tabs, 0);
}

TEST (Knobs, RowLayoutColumnsAndDragDistance)
{
    RowRig rig;
    rig.row.setSize (605, 84);

    for (int i = 0; i < 6; ++i)
    {
        // At 605 px each column is 100 px wide starting at 100 × i; the spare 5 px is not shared
        // out. Drag sensitivity is 70 px for a 100 px knob.
        EXPECT_EQ (rig.knob (i).getBounds(), juce::Rectangle<int> (100 * i, 0, 100, 84)) << i;
        EXPECT_EQ (rig.knob (i).getSlider().getMouseDragSensitivity(), 70) << i;
    }

    // Knob layout at the editor's 126 x 84: a 55 px dial centred above the value field.
    rig.row.setSize (760, 84);
    // At 760 px the gain knob is 126 px wide, so the 55 px dial starts at (126 − 55) / 2 = 35.5,
    // held as 35.
    EXPECT_EQ (rig.knob (gain).getDialBounds(), juce::Rectangle<int> (35, 0, 55, 55));
    // Keeps the ratio that 70 has to 100 px: 0.7 × 126 = 88.2, giving 88.
    EXPECT_EQ (rig.knob (gain).getSlider().getMouseDragSensitivity(), 88);
}

TEST (Knobs, ValueFieldKeepsItsDesignSizeAtEveryWindowScale)
{
    for (float scale : { 1.0f, 1.5f, 2.0f })
    {
        RowRig rig (scale);
        const auto field = rig.knob (composure).getValueLabel().getBounds();
        // With a 70 px field in a 126 px knob the field sits at (126 − 70) / 2 = 28. These bounds
        // must not change with the window scale.
        EXPECT_EQ (field, juce::Rectangle<int> (28, 66, 70, 22)) << scale;
    }
}

TEST (Knobs, LeftDragIsAbsoluteCtrlAndRightDragsAreFine)
{
    RowRig rig;
    rig.row.setSize (600, 84);   // 100 px knobs: 70 px for the full range
    auto& slider = rig.knob (composure).getSlider();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    const auto dragBy = [&] (float dx, juce::ModifierKeys mods)
    {
        // Every drag restarts from 50, so each result is a change that does not depend on earlier
        // drags.
        rig.setParameter (ParameterIds::composure, 50.0f);
        GuiTestRig::drag (slider, centre, centre + juce::Point<float> (dx, 0.0f), mods);
        return rig.parameter (ParameterIds::composure) - 50.0f;
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto ctrlLeft = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    EXPECT_NEAR (dragBy (35.0f, left), 50.0f, 0.2f);   // half the drag distance = half the range
    // −14 px is 14 / 70 = 0.2 of the 100-wide range, so the value drops by 20 from 50.
    EXPECT_NEAR (dragBy (-14.0f, left), -20.0f, 0.2f);

    // Ctrl-left and right drags are fine adjustments: the same 35 px moves the value up, but by
    // less than 10 instead of 50.
    const float fineCtrl = dragBy (35.0f, ctrlLeft);
    const float fineRight = dragBy (35.0f, right);
    EXPECT_GT (fineCtrl, 0.0f);
    EXPECT_LT (fineCtrl, 10.0f);
    EXPECT_GT (fineRight, 0.0f);
    EXPECT_LT (fineRight, 10.0f);
}

TEST (Knobs, DoubleClickAndAltClickReturnToTheDefault)
{
    RowRig rig;
    struct Case
    {
        int knob;
        const char* id;
        float moved, defaultValue;
    };
    const Case cases[] = {
        { gain, ParameterIds::gain, 5.0f, 0.0f },
        { composure, ParameterIds::composure, 80.0f, 50.0f },
        { ceiling, ParameterIds::ceiling, -6.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        auto& slider = rig.knob (c.knob).getSlider();
        const auto centre = slider.getLocalBounds().getCentre().toFloat();

        // Each case is tried with a double-click and then with an Alt-click, both from a moved
        // value back to the default (gain 0, composure 50, ceiling −1).
        rig.setParameter (c.id, c.moved);
        GuiTestRig::doubleClick (slider, centre);
        EXPECT_FLOAT_EQ (rig.parameter (c.id), c.defaultValue) << c.id;

        rig.setParameter (c.id, c.moved);
        GuiTestRig::click (slider, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
        EXPECT_FLOAT_EQ (rig.parameter (c.id), c.defaultValue) << c.id;
    }
}

TEST (Knobs, HoverSendsTheHelpTextAndThenNothing)
{
    RowRig rig;
    std::vector<juce::String> sent;
    auto& k = rig.knob (grip);
    k.onHoverText = [&] (const juce::String& text)
    { sent.push_back (text); };

    // Entering sends the help text, and leaving sends an empty string that replaces it.
    k.mouseEnter (GuiTestRig::mouseEvent (k, { 5.0f, 5.0f }, {}));
    k.mouseExit (GuiTestRig::mouseEvent (k, { -5.0f, 5.0f }, {}));
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], utf8 ("How tightly the limiter holds onto peaks \xe2\x80\x94 Loose to Tight"));
    EXPECT_EQ (sent[1], juce::String());

    // Energy has no onHoverText set, and entering it must simply do nothing.
    rig.knob (energy).mouseEnter (GuiTestRig::mouseEvent (rig.knob (energy), { 5.0f, 5.0f }, {}));   // no callback set
}

TEST (Knobs, GainHighlightBurnsTheValueTextHotWhite)
{
    RowRig rig;
    auto& g = rig.row.getGainKnob();
    const auto textColour = [&]
    { return g.getValueLabel().findColour (juce::Label::textColourId); };

    // The value text uses theme level 0.7 normally and 0.95 while highlighted, and a parameter
    // change that reformats the label keeps 0.95.
    EXPECT_EQ (textColour(), rig.theme.getColour (0.7f));
    g.setHighlighted (true);
    EXPECT_EQ (textColour(), rig.theme.getColour (0.95f));
    rig.setParameter (ParameterIds::gain, 2.0f);   // a value change keeps the highlight
    EXPECT_EQ (textColour(), rig.theme.getColour (0.95f));
    g.setHighlighted (false);
    EXPECT_EQ (textColour(), rig.theme.getColour (0.7f));
}

TEST (Knobs, ThemeChangeReappliesFontAndColours)
{
    RowRig rig;
    auto& label = rig.knob (energy).getValueLabel();
    rig.setTheme (PhosphorThemeType::P1Green, 0.5f);

    EXPECT_EQ (label.getFont().getTypefaceName(), "Share Tech Mono");
    // Switching theme must reapply font and colours to a label that already exists. The expected
    // height is the 12 px size times 1.15.
    EXPECT_NEAR (label.getFont().getHeight(), 12.0f * 1.15f, 1.0e-4f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), rig.theme.getColour (0.7f));
    EXPECT_EQ (label.findColour (juce::Label::outlineWhenEditingColourId), rig.theme.getColour (0.3f));
    EXPECT_EQ (label.findColour (juce::Label::backgroundWhenEditingColourId), rig.theme.getBackground().brighter (0.06f));
}

TEST (Knobs, AccessibilityReportsTitleValueAndHelpAndTakesValues)
{
    RowRig rig;
    rig.setParameter (ParameterIds::gain, 1.5f);
    auto& k = rig.knob (gain);

    // The slider and the value label report the same title, help and formatted value, and each has
    // a writable value interface.
    for (juce::Component* c : { static_cast<juce::Component*> (&k.getSlider()), static_cast<juce::Component*> (&k.getValueLabel()) })
    {
        const auto handler = GuiTestRig::makeAccessibilityHandler (*c);
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), "GAIN");
        EXPECT_EQ (handler->getHelp(), "Allowed gain for the engine to use while keeping the audio stabilized.");
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), "+1.5 dB");
        EXPECT_FALSE (handler->getValueInterface()->isReadOnly());
    }

    // Values set through accessibility go through parsing: "-4.5" on the slider and "3" on the
    // label both reach the parameter, and the label reformats to match.
    GuiTestRig::makeAccessibilityHandler (k.getSlider())->getValueInterface()->setValueAsString ("-4.5");
    EXPECT_FLOAT_EQ (rig.parameter (ParameterIds::gain), -4.5f);

    GuiTestRig::makeAccessibilityHandler (k.getValueLabel())->getValueInterface()->setValueAsString ("3");
    EXPECT_FLOAT_EQ (rig.parameter (ParameterIds::gain), 3.0f);
    EXPECT_EQ (k.getValueLabel().getText(), "+3.0 dB");

    for (juce::Component* c : { static_cast<juce::Component*> (&k.getSlider()), static_cast<juce::Component*> (&k.getValueLabel()) })
    {
        // "nan" from either component sets 0. The loop puts gain back to 3 so that the second pass
        // also has to move it.
        GuiTestRig::makeAccessibilityHandler (*c)->getValueInterface()->setValueAsString ("nan");
        EXPECT_FLOAT_EQ (rig.parameter (ParameterIds::gain), 0.0f);
        rig.setParameter (ParameterIds::gain, 3.0f);
    }
}
