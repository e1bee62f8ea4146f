/*
 * Turns a label into a one-click edit field and parses typed numbers. createEditorComponent builds
 * a TabAwareEditor styled from the label's editing colours with an outline-free look and feel, and
 * editorShown fills it from getEditText and selects everything. Tab in the field is deferred
 * through the message queue, commits the text, then calls onTab or onShiftTab. readNumber is a
 * static parser independent of the field. The accessibility handler exposes the label as editable
 * text whose value, when set, is committed like a typed edit.
 */
#include "EditableValueLabel.h"

#include <cmath>
#include <cstdlib>
#include <string>

EditableValueLabel::EditableValueLabel() :
    juce::Label ({}, {})
{
}

EditableValueLabel::~EditableValueLabel()
{
    // The field uses editorLookAndFeel, which goes before the base class removes the field.
    hideEditor (true);
}

std::optional<double> EditableValueLabel::readNumber (const juce::String& typed)
{
    auto p = typed.getCharPointer();
    // Only leading whitespace is skipped; the number must start right after it, so "dB 3" has no
    // number.
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    std::string number;
    if (*p == '+' || *p == '-' || *p == 0x2212)   // a typographic minus reads as '-'
        number += (p.getAndAdvance() == '+') ? '+' : '-';

    // Digits are counted on both sides of the point, so ".5" reads 0.5 while ".", "-" and "+"
    // alone have none.
    int digits = 0;
    const auto takeDigits = [&]
    {
        while (*p >= '0' && *p <= '9')
        {
            number += (char) p.getAndAdvance();
            ++digits;
        }
    };

    takeDigits();
    if (*p == '.')
    {
        number += (char) p.getAndAdvance();
        takeDigits();
    }

    if (digits == 0)
        return std::nullopt;

    // The exponent is scanned through the copy q and appended only when at least one digit
    // follows, so "2e" and "2e-" read as 2.
    if (*p == 'e' || *p == 'E')
    {
        auto q = p;
        std::string exponent (1, 'e');
        ++q;
        if (*q == '+' || *q == '-')
            exponent += (char) q.getAndAdvance();

        if (*q >= '0' && *q <= '9')
        {
            while (*q >= '0' && *q <= '9')
                exponent += (char) q.getAndAdvance();
            number += exponent;
        }
    }

    // strtod gives infinity for "1e999", which the finite check turns into no number; trailing
    // text such as " dB" was never copied into number.
    const double value = std::strtod (number.c_str(), nullptr);
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::TextEditor* EditableValueLabel::createEditorComponent()
{
    auto* field = new TabAwareEditor (*this);
    field->setMultiLine (false);
    field->setJustification (getJustificationType());
    field->setBorder (getBorderSize());
    field->setFont (getFont());
    copyAllExplicitColoursTo (*field);
    field->setLookAndFeel (&editorLookAndFeel);

    // Colours come from the label's editing colours; the selection is the text colour at alpha
    // 0x4c, and both outlines are transparent so the label's colours frame the field.
    const auto text = findColour (juce::Label::textWhenEditingColourId);
    field->setColour (juce::TextEditor::textColourId, text);
    field->setColour (juce::TextEditor::backgroundColourId, findColour (juce::Label::backgroundWhenEditingColourId));
    field->setColour (juce::TextEditor::highlightedTextColourId, text);
    field->setColour (juce::TextEditor::highlightColourId, text.withAlpha ((juce::uint8) 0x4c));
    field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field->setColour (juce::CaretComponent::caretColourId, text);
    field->applyColourToAllText (text);
    return field;
}

void EditableValueLabel::editorShown (juce::TextEditor* field)
{
    // The base runs first, then the text is replaced and fully selected so typing overwrites the
    // value; with no getEditText the label's own text stays.
    juce::Label::editorShown (field);

    if (field != nullptr && getEditText)
    {
        field->setText (getEditText(), false);
        field->selectAll();
    }
}

//==============================================================================
EditableValueLabel::TabAwareEditor::TabAwareEditor (EditableValueLabel& o) :
    juce::TextEditor (juce::String()),
    owner (o)
{
}

bool EditableValueLabel::TabAwareEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return juce::TextEditor::keyPressed (key);

    const bool backwards = key.getModifiers().isShiftDown();
    // A SafePointer, because the label may be gone by the time the queued call runs.
    juce::Component::SafePointer<EditableValueLabel> label (&owner);

    juce::MessageManager::callAsync ([label, backwards]
                                     {
        if (label == nullptr)
            return;

        // hideEditor (false) keeps and commits the text, and the commit's callbacks could delete
        // the label, hence the second check.
        label->hideEditor (false);

        if (label == nullptr)
            return;

        // Shift selects onShiftTab; when the chosen callback is unset the field simply stays
        // closed.
        if (auto& next = backwards ? label->onShiftTab : label->onTab)
            next(); });

    // Tab is consumed here, so the text editor neither inserts it nor moves focus itself.
    return true;
}

//==============================================================================
namespace
{
/** Title and help from the label's owner, the shown text as value, and typing through
    assistive technology committed as if typed into the field. */
class ValueFieldAccessibilityHandler : public juce::AccessibilityHandler
{
public:
    // A press through assistive technology opens the editor, as a click does.
    explicit ValueFieldAccessibilityHandler (EditableValueLabel& l) :
        juce::AccessibilityHandler (l, juce::AccessibilityRole::editableText,
                                    juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                            [&l]
                                                                            { l.showEditor(); }),
                                    { std::make_unique<ValueInterface> (l) }),
        label (l)
    {
    }

    juce::String getTitle() const override { return label.getTitle(); }
    juce::String getHelp() const override { return label.getHelpText(); }

private:
    class ValueInterface : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit ValueInterface (EditableValueLabel& l) :
            label (l)
        {
        }

        // Disabling the label makes the value read-only to assistive technology.
        bool isReadOnly() const override { return ! label.isEnabled(); }
        juce::String getCurrentValueAsString() const override { return label.getText(); }
        // The value goes through setText with a synchronous notification, so label listeners react
        // as they do to an edit committed in the field.
        void setValueAsString (const juce::String& newValue) override { label.setText (newValue, juce::sendNotificationSync); }

    private:
        EditableValueLabel& label;
    };

    EditableValueLabel& label;
};
}   // namespace

std::unique_ptr<juce::AccessibilityHandler> EditableValueLabel::createAccessibilityHandler()
{
    return std::make_unique<ValueFieldAccessibilityHandler> (*this);
}
