#pragma once

#include "gui/PhosphorTheme.h"

/** The small pictures beside two knob captions, drawn in a 16 x 11 unit grid stretched over the area. */
namespace KnobIcons
{
/** A valley between two shoulders: the settled, anchored feel of COMPOSURE. */
void drawComposureIcon (juce::Graphics&, juce::Rectangle<float> area, PhosphorTheme&);
/** Three fingers of different lengths: GRIP. */
void drawGripIcon (juce::Graphics&, juce::Rectangle<float> area, PhosphorTheme&);
}   // namespace KnobIcons
