#pragma once

#include "PhosphorTheme.h"

/** The help line under the utility row: the help text of whatever the mouse is over. It paints no
    background of its own (the editor's shows through) and takes no mouse input. */
class TooltipStrip : public juce::Component,
                     public PhosphorTheme::Listener
{
public:
    explicit TooltipStrip (PhosphorTheme& theme);
    ~TooltipStrip() override;

    void paint (juce::Graphics&) override;
    void themeChanged() override { repaint(); }

    /** Written by the editor's tooltip handler, which then repaints the strip. */
    juce::String text;

private:
    PhosphorTheme& theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipStrip)
};
