#pragma once

#include <array>
#include <cstddef>
#include <vector>

/** Where each loudspeaker position sits in the current layout (channel index, or -1 when the
    layout has no such channel). Built once per layout from the channels' types, never from their
    order: hosts and JUCE order immersive layouts by type, not as "bed then tops". */
class ChannelMap
{
public:
    enum Position
    {
        left,
        right,
        centre,
        lfe,
        leftSurround,
        rightSurround,
        leftSurroundSide,
        rightSurroundSide,
        leftSurroundRear,
        rightSurroundRear,
        topFrontLeft,
        topFrontRight,
        topSideLeft,
        topSideRight,
        topRearLeft,
        topRearRight,
        wideLeft,
        wideRight,
        numPositions,
        none = -1
    };

    ChannelMap() noexcept { index.fill (-1); }

    /** channelPositions[i] is the position of channel i (none for a type without a position here).
        When two channels claim one position the first keeps it. */
    static ChannelMap fromPositions (const std::vector<Position>& channelPositions);

    /** Channel index of a position, -1 when absent. */
    int operator[] (Position p) const noexcept { return index[(std::size_t) p]; }
    bool has (Position p) const noexcept { return index[(std::size_t) p] >= 0; }

    /** True when the layout is larger than a 5.1 bed: any side or rear surround, top or wide channel. */
    bool exceeds51() const noexcept;

private:
    std::array<int, numPositions> index;
};
