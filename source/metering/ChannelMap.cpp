/*
 * Fills the position-to-channel table from per-channel positions and tests it for channels beyond
 * a 5.1 bed.
 */
#include "ChannelMap.h"

ChannelMap ChannelMap::fromPositions (const std::vector<Position>& channelPositions)
{
    ChannelMap map;

    for (std::size_t ch = 0; ch < channelPositions.size(); ++ch)
    {
        const auto p = channelPositions[ch];
        if (p != none && map.index[(std::size_t) p] < 0)
            map.index[(std::size_t) p] = (int) ch;
    }

    return map;
}

bool ChannelMap::exceeds51() const noexcept
{
    // This relies on the enum order: every position from leftSurroundSide onward lies outside 5.1.
    for (int p = leftSurroundSide; p < numPositions; ++p)
        if (index[(std::size_t) p] >= 0)
            return true;

    return false;
}
