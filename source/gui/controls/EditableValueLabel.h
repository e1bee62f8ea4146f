#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** A value display that becomes a text field on a single click, so a value can be typed. Tab and
    Shift-Tab close the field (keeping the text) and hand on to the next or previous field through
    onTab / onShiftTab. Return or loss of focus commits, Escape discards. */
class EditableValueLabel : public juce::Label
{
public:
    EditableValueLabel();
    ~EditableValueLabel() override;

    std::function<void()> onTab, onShiftTab;
    /** The text put into the field when it opens (the value without its units); empty = label text. */
    std::function<juce::String()> getEditText;

    /** Reads typed text as a number: the leading number, whitespace before it and any text after it
        ignored ("3.5", " -2 dB", "+4"). A text with no number, or one whose reading is not finite
        ("nan", "inf", "1e999"), has no number. */
    static std::optional<double> readNumber (const juce::String& typed);

    /** The field's text editor: Tab is carried to the owner through the message queue, so that the
        closing editor has finished its own key handling before the next field opens. */
    class TabAwareEditor : public juce::TextEditor
    {
    public:
        explicit TabAwareEditor (EditableValueLabel& owner);
        bool keyPressed (const juce::KeyPress&) override;

    private:
        EditableValueLabel& owner;
    };

    /** The field draws no outline of its own: the label's colours frame it. */
    class NoOutlineEditorLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor*) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    NoOutlineEditorLookAndFeel editorLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableValueLabel)
};
