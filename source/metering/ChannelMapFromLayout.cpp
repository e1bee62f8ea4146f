/*
 * Turns a JUCE channel set into a ChannelMap. Each channel's type becomes a map position, and the
 * per-channel list goes to ChannelMap::fromPositions.
 */
#include "ChannelMapFromLayout.h"

namespace ChannelMapFromLayout
{
ChannelMap::Position positionOf (juce::AudioChannelSet::ChannelType type) noexcept
{
    using T = juce::AudioChannelSet;

    switch (type)
    {
        case T::left: return ChannelMap::left;
        case T::right: return ChannelMap::right;
        case T::centre: return ChannelMap::centre;
        case T::LFE: return ChannelMap::lfe;
        case T::leftSurround: return ChannelMap::leftSurround;
        case T::rightSurround: return ChannelMap::rightSurround;
        case T::leftSurroundSide: return ChannelMap::leftSurroundSide;
        case T::rightSurroundSide: return ChannelMap::rightSurroundSide;
        case T::leftSurroundRear: return ChannelMap::leftSurroundRear;
        case T::rightSurroundRear: return ChannelMap::rightSurroundRear;
        case T::topFrontLeft: return ChannelMap::topFrontLeft;
        case T::topFrontRight: return ChannelMap::topFrontRight;
        case T::topSideLeft: return ChannelMap::topSideLeft;
        case T::topSideRight: return ChannelMap::topSideRight;
        case T::topRearLeft: return ChannelMap::topRearLeft;
        case T::topRearRight: return ChannelMap::topRearRight;
        case T::wideLeft: return ChannelMap::wideLeft;
        case T::wideRight: return ChannelMap::wideRight;
        // Any other JUCE type, such as ambisonic or discrete channels, gets no position and stays
        // out of the map.
        default: return ChannelMap::none;
    }
}

ChannelMap build (const juce::AudioChannelSet& layout)
{
    std::vector<ChannelMap::Position> positions;
    // Entry ch holds the position of channel ch, so the map records real channel indices and a
    // repeated type keeps its first channel. An empty layout gives a map of all -1.
    positions.reserve ((size_t) layout.size());

    for (int ch = 0; ch < layout.size(); ++ch)
        positions.push_back (positionOf (layout.getTypeOfChannel (ch)));

    return ChannelMap::fromPositions (positions);
}
}
