/*
 * Formats parameter values as text for hosts and parses typed text back into values, one function
 * per display style.
 */
#include "ParameterText.h"

#include <sstream>

namespace ParameterText
{
juce::String decibels (float value)
{
    // Values stored as -0.000005 and the like would otherwise print "-0.0 dB".
    if (value > -0.00001f && value < 0.000001f)
        value = 0.0f;

    return juce::String (value, 1) + " dB";
}

juce::String plainNumber (float value)
{
    std::ostringstream stream;
    stream << value;
    return juce::String (stream.str());
}

juce::String onOff (float value)
{
    // Toggles hold 0 or 1, so 0.5 separates them.
    return value > 0.5f ? "ON" : "OFF";
}

float leadingNumber (const juce::String& text)
{
    return text.getFloatValue();
}
}
