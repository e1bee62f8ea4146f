#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary slider whose fine (velocity) mode is reached with Ctrl on a left drag, or with any
    right drag. A plain left drag is absolute. */
class FineTuneSlider : public juce::Slider
{
public:
    void mouseDown (const juce::MouseEvent&) override;
};
