/*
 * Keeps one ordered list of accepted layouts with their display names. Lookups by set, by name or
 * by channel count walk that list in order. Sixteen-channel sets get a looser rule: any such set
 * with an LFE is accepted and named "9.1.6".
 */
#include "BusLayouts.h"

namespace BusLayouts
{
const std::vector<NamedLayout>& all()
{
    using Set = juce::AudioChannelSet;
    static const std::vector<NamedLayout> layouts {
        { "mono", Set::mono() },
        { "stereo", Set::stereo() },
        { "lcr", Set::createLCR() },
        { "quad", Set::quadraphonic() },
        { "5.1", Set::create5point1() },
        { "7.1", Set::create7point1() },
        { "5.1.2", Set::create5point1point2() },
        { "5.1.4", Set::create5point1point4() },
        { "7.1.2", Set::create7point1point2() },
        { "7.1.4", Set::create7point1point4() },
        { "9.1.6", Set::create9point1point6() },
    };
    return layouts;
}

// Either LFE type qualifies, whatever the other channel types are.
static bool isSixteenChannelsWithLfe (const juce::AudioChannelSet& set)
{
    return set.size() == 16 && (set.getChannelIndexForType (juce::AudioChannelSet::LFE) >= 0 || set.getChannelIndexForType (juce::AudioChannelSet::LFE2) >= 0);
}

bool isSupportedSet (const juce::AudioChannelSet& set)
{
    if (set.isDisabled())
        return false;

    // The 16-channel entry is skipped here because the looser check below decides every 16-channel
    // set.
    for (const auto& layout : all())
        if (layout.set.size() != 16 && layout.set == set)
            return true;

    return isSixteenChannelsWithLfe (set);
}

juce::String nameOf (const juce::AudioChannelSet& set)
{
    // An exact match names the set; a 16-channel set with an LFE that matches no entry still reads
    // "9.1.6".
    for (const auto& layout : all())
        if (layout.set == set)
            return layout.name;

    return isSixteenChannelsWithLfe (set) ? "9.1.6" : "";
}

juce::AudioChannelSet fromName (const juce::String& name)
{
    // Matching ignores case, so "Stereo" or "STEREO" gives the stereo set.
    for (const auto& layout : all())
        if (name.equalsIgnoreCase (layout.name))
            return layout.set;

    return juce::AudioChannelSet::disabled();
}

juce::AudioChannelSet defaultForChannelCount (int numChannels)
{
    // The first entry in list order wins: 8 channels gives 7.1 rather than 5.1.2, and 10 gives
    // 5.1.4 rather than 7.1.2. A count with no entry, such as 9, gives a disabled set.
    for (const auto& layout : all())
        if (layout.set.size() == numChannels)
            return layout.set;

    return juce::AudioChannelSet::disabled();
}
}
