#pragma once

#include <juce_core/juce_core.h>

/** The value-to-text and text-to-value conversions the parameters use. */
namespace ParameterText
{
/** One decimal and " dB"; float noise around zero shows as 0.0, never -0.0. */
juce::String decibels (float value);

/** Default stream formatting: up to six significant digits, no trailing zeros, no unit. */
juce::String plainNumber (float value);

/** "ON" above 0.5, else "OFF". */
juce::String onOff (float value);

/** The number at the start of the text, as juce::String::getFloatValue reads it. */
float leadingNumber (const juce::String& text);
}
