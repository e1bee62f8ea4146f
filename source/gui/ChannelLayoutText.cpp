/*
 * Turns a channel set into the header's short label: an empty set gives a dash, a set equal to a
 * named layout gives that name, and any other set is labelled by its main and LFE channel counts.
 */
#include "ChannelLayoutText.h"

namespace ChannelLayoutText
{
juce::String describe (const juce::AudioChannelSet& layout, int lfeCount)
{
    using Set = juce::AudioChannelSet;
    const int n = layout.size();

    if (n == 0)
        return "-";

    const std::pair<Set, const char*> named[] = {
        {Set::mono(), "MONO"},
        {Set::stereo(), "STEREO"},
        {Set::createLCR(), "LCR"},
        {Set::quadraphonic(), "QUAD"},
        {Set::create5point1(), "5.1"},
        {Set::create7point1(), "7.1"},
        {Set::create5point1point2(), "5.1.2"},
        {Set::create5point1point4(), "5.1.4"},
        {Set::create7point1point2(), "7.1.2"},
        {Set::create7point1point4(), "7.1.4"},
    };

    for (const auto& [set, name] : named)
        if (layout == set)
            return name;

    // Sixteen channels with one LFE are named by count alone, whatever channel types the set
    // holds.
    if (n == 16 && lfeCount == 1)
        return "9.1.6";

    // E.g. six channels with no LFE give "6.0 (6ch)".
    return juce::String (n - lfeCount) + "." + juce::String (lfeCount) + " (" + juce::String (n) + "ch)";
}
} // namespace ChannelLayoutText
