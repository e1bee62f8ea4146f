/*
 * Builds the processor's parameters from ParameterTable::rows in table order, skipping the host
 * meter row unless asked for it. Each row's kind picks a bool or float parameter and its text
 * style picks the display conversion; create() and idsOf() share one filter, so the ID list
 * matches the layout.
 */
#include "ParameterLayout.h"

#include "ParameterText.h"

namespace ParameterLayout
{
namespace
{
    bool isMade (const ParameterTable::Row& row, bool withHostMeter)
    {
        // Every row except the host meter is made; the meter only when withHostMeter is true.
        return row.kind != ParameterTable::Kind::hostMeter || withHostMeter;
    }

    juce::String textOf (ParameterTable::Text text, float value)
    {
        switch (text)
        {
            case ParameterTable::Text::decibels: return ParameterText::decibels (value);
            case ParameterTable::Text::onOff: return ParameterText::onOff (value);
            case ParameterTable::Text::plainNumber: break;
        }
        // Plain numbers leave the switch by break and are formatted here.
        return ParameterText::plainNumber (value);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterTable::Row& row)
    {
        // The row's versionHint goes into the ID so hosts can tell later additions from parameters
        // an older session knows.
        const juce::ParameterID id { row.id, row.versionHint };

        if (row.kind == ParameterTable::Kind::toggle)
        {
            // Toggles show through the row's text style as 0 or 1, and any text whose leading
            // number is nonzero reads as on.
            auto attributes = juce::AudioParameterBoolAttributes()
                                  .withStringFromValueFunction ([text = row.text] (bool on, int)
                                                                { return textOf (text, on ? 1.0f : 0.0f); })
                                  .withValueFromStringFunction ([] (const juce::String& t)
                                                                { return ParameterText::leadingNumber (t) != 0.0f; });
            return std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue != 0.0f, attributes);
        }

        // The meter row gets the category hosts read as compressor gain reduction; every other
        // float parameter is generic.
        const auto category = row.kind == ParameterTable::Kind::hostMeter
                                  ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                                  : juce::AudioProcessorParameter::genericParameter;

        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([text = row.text] (float v, int)
                                                            { return textOf (text, v); })
                              .withValueFromStringFunction ([] (const juce::String& t)
                                                            { return ParameterText::leadingNumber (t); })
                              .withCategory (category);
        return std::make_unique<juce::AudioParameterFloat> (id, row.name, juce::NormalisableRange<float> (row.minimum, row.maximum, row.step),
                                                            row.defaultValue, attributes);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout create (bool withHostMeter)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : ParameterTable::rows)
        if (isMade (row, withHostMeter))
            layout.add (makeParameter (row));

    return layout;
}

std::vector<juce::String> idsOf (bool withHostMeter)
{
    std::vector<juce::String> ids;

    for (const auto& row : ParameterTable::rows)
        if (isMade (row, withHostMeter))
            ids.push_back (row.id);

    return ids;
}
}
