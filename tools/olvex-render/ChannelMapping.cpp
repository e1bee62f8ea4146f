/*
 * Maps the channels of an input file onto the bus channels of one of the plug-in's layouts.
 * wavSlotOf gives each JUCE speaker type a WAV mask slot, using slots from 18 up for speakers with
 * no WAV bit, and standardWavOrder sorts a layout's channels by those slots. plan picks a layout
 * from BusLayouts by explicit name, by which candidate the channel mask fully names, or else the
 * first layout with the file's channel count. It then fills Plan with a file-to-bus table, built
 * from the mask by mapByMask or from standard order.
 */
#include "ChannelMapping.h"

#include "engine/BusLayouts.h"

#include <algorithm>
#include <numeric>

namespace ChannelMapping
{
namespace
{
    using Set = juce::AudioChannelSet;

    // WAV mask bits (KSAUDIO speaker positions).
    enum WavSlot
    {
        frontLeft = 0,
        frontRight = 1,
        frontCentre = 2,
        lowFrequency = 3,
        backLeft = 4,
        backRight = 5,
        frontLeftOfCentre = 6,
        frontRightOfCentre = 7,
        backCentre = 8,
        sideLeft = 9,
        sideRight = 10,
        topCentre = 11,
        topFrontLeft = 12,
        topFrontCentre = 13,
        topFrontRight = 14,
        topBackLeft = 15,
        topBackCentre = 16,
        topBackRight = 17,
        firstSlotWithoutBit = 18
    };

    // A second WAV slot a bus speaker also answers to: 5.x and quad files are written with either the
    // back or the side pair as their surrounds.
    int alternativeWavSlotOf (Set::ChannelType type)
    {
        if (type == Set::leftSurround)
            return sideLeft;
        if (type == Set::rightSurround)
            return sideRight;
        return -1;
    }

    bool isMaskSlot (int slot)
    {
        return slot >= 0 && slot < firstSlotWithoutBit;
    }
}   // namespace

int wavSlotOf (Set::ChannelType type, const Set& layout)
{
    const bool hasTopFront = layout.getChannelIndexForType (Set::topFrontLeft) >= 0;

    switch (type)
    {
        case Set::left:
            return frontLeft;
        case Set::right:
            return frontRight;
        case Set::centre:
            return frontCentre;
        case Set::LFE:
            return lowFrequency;
        case Set::leftSurround:
            return backLeft;
        case Set::rightSurround:
            return backRight;
        case Set::leftSurroundRear:
            return backLeft;
        case Set::rightSurroundRear:
            return backRight;
        case Set::wideLeft:
            return frontLeftOfCentre;
        case Set::wideRight:
            return frontRightOfCentre;
        case Set::leftCentre:
            return frontLeftOfCentre;
        case Set::rightCentre:
            return frontRightOfCentre;
        case Set::centreSurround:
            return backCentre;
        case Set::leftSurroundSide:
            return sideLeft;
        case Set::rightSurroundSide:
            return sideRight;
        case Set::topMiddle:
            return topCentre;
        case Set::topFrontLeft:
            return topFrontLeft;
        case Set::topFrontCentre:
            return topFrontCentre;
        case Set::topFrontRight:
            return topFrontRight;
        case Set::topRearLeft:
            return topBackLeft;
        case Set::topRearCentre:
            return topBackCentre;
        case Set::topRearRight:
            return topBackRight;
        case Set::topSideLeft:
            // With no top-front pair in the layout (an x.x.2 bed), the top sides take the WAV
            // top-front bits 12 and 14. With top fronts present (9.1.6), they take slots 18 and
            // 19, after every WAV speaker.
            return hasTopFront ? firstSlotWithoutBit : topFrontLeft;
        case Set::topSideRight:
            return hasTopFront ? firstSlotWithoutBit + 1 : topFrontRight;
        default:
            // Any other type sorts after the two top-side slots: a type whose enum value is n gets
            // slot 20 + n, so such speakers keep their enum order among themselves.
            return firstSlotWithoutBit + 2 + (int) type;
    }
}

std::vector<int> standardWavOrder (const Set& layout)
{
    // Starts from the identity order; the stable sort keeps bus order among channels that share a
    // slot. Example: bus order L, R, Ls, Rs, C, LFE has slots 0, 1, 4, 5, 2, 3 and sorts to {0, 1,
    // 4, 5, 2, 3}.
    std::vector<int> order ((size_t) layout.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b)
                      { return wavSlotOf (layout.getTypeOfChannel (a), layout) < wavSlotOf (layout.getTypeOfChannel (b), layout); });
    return order;
}

namespace
{
    // Fills result.busChannelOfFileChannel from the mask; returns how many file channels the mask named.
    int mapByMask (juce::uint32 mask, const Set& layout, std::vector<int>& busOfFile)
    {
        const int n = layout.size();
        busOfFile.assign ((size_t) n, -1);
        std::vector<bool> busTaken ((size_t) n, false);

        // The j-th set bit names the j-th file channel; channels beyond the mask's bits are unnamed.
        std::vector<int> fileSlots;
        // Collects at most n set bits, so bits beyond the channel count are ignored. Example: mask
        // 0x3F on six channels gives slots 0 to 5.
        for (int bit = 0; bit < 32 && (int) fileSlots.size() < n; ++bit)
            if ((mask >> bit) & 1u)
                fileSlots.push_back (bit);

        int named = 0;

        for (size_t file = 0; file < fileSlots.size(); ++file)
        {
            const int slot = fileSlots[file];
            // Bits 18 to 31 name no speaker, so that file channel is left for the free fill below.
            if (! isMaskSlot (slot))
                continue;

            auto findBus = [&] (auto slotOf) -> int
            {
                for (int bus = 0; bus < n; ++bus)
                    if (! busTaken[(size_t) bus] && slotOf (layout.getTypeOfChannel (bus)) == slot)
                        return bus;
                return -1;
            };

            // The primary slot is tried first and the alternative only after it. This lets a mask
            // using side bits 9 and 10 land on the surround pair of a 5.x or quad layout. Buses
            // already taken are skipped, so two file channels never share a bus.
            int bus = findBus ([&] (Set::ChannelType t)
                               { return wavSlotOf (t, layout); });
            if (bus < 0)
                bus = findBus ([] (Set::ChannelType t)
                               { return alternativeWavSlotOf (t); });

            if (bus >= 0)
            {
                busOfFile[file] = bus;
                busTaken[(size_t) bus] = true;
                ++named;
            }
        }

        // What the mask leaves open goes, in file order, to the free speakers in standard WAV order.
        auto freeBus = standardWavOrder (layout);
        // Each named file channel took exactly one distinct bus, so the count of -1 entries equals
        // the count of free buses and next never runs past freeBus.
        freeBus.erase (std::remove_if (freeBus.begin(), freeBus.end(), [&] (int b)
                                       { return busTaken[(size_t) b]; }),
                       freeBus.end());
        size_t next = 0;
        for (auto& b : busOfFile)
            if (b < 0)
                b = freeBus[next++];

        // The caller compares this count with the channel count to judge whether the mask fits the
        // layout.
        return named;
    }

    std::vector<const BusLayouts::NamedLayout*> layoutsWithChannelCount (int n)
    {
        std::vector<const BusLayouts::NamedLayout*> result;
        for (const auto& l : BusLayouts::all())
            if (l.set.size() == n)
                result.push_back (&l);
        return result;
    }
}   // namespace

juce::String supportedChannelCounts()
{
    juce::StringArray counts;
    // Counts are listed in the order they are first met in BusLayouts::all(), without duplicates,
    // and the last one is joined with "or".
    for (const auto& l : BusLayouts::all())
        counts.addIfNotAlreadyThere (juce::String (l.set.size()));

    const auto last = counts[counts.size() - 1];
    counts.remove (counts.size() - 1);
    return counts.joinIntoString (", ") + " or " + last;
}

juce::String plan (int numFileChannels, std::optional<juce::uint32> channelMask,
                   const juce::String& layoutName, Plan& result)
{
    const auto candidates = layoutsWithChannelCount (numFileChannels);
    if (candidates.empty())
        return "unsupported channel count " + juce::String (numFileChannels) + " (the plug-in takes " + supportedChannelCounts() + " channels)";

    const BusLayouts::NamedLayout* chosen = nullptr;
    // A zero mask names no speaker and is treated like a missing one.
    const bool useMask = channelMask.has_value() && *channelMask != 0;
    std::vector<int> busOfFile;

    if (layoutName.isNotEmpty())
    {
        // Matching ignores case, and the loop does not stop, so a later layout with the same name
        // wins.
        for (const auto& l : BusLayouts::all())
            if (layoutName.equalsIgnoreCase (l.name))
                chosen = &l;

        if (chosen == nullptr)
            return "unknown layout " + layoutName;
        if (chosen->set.size() != numFileChannels)
            return "layout " + juce::String (chosen->name) + " has " + juce::String (chosen->set.size()) + " channels, the file has " + juce::String (numFileChannels);
    }
    else if (useMask)
    {
        // Two layouts may share a channel count (7.1 and 5.1.2, 5.1.4 and 7.1.2): the mask tells them apart.
        for (auto* l : candidates)
        {
            // mapByMask overwrites busOfFile on each call, so after the loop it holds the last
            // candidate tried, not necessarily the chosen one.
            if (mapByMask (*channelMask, l->set, busOfFile) == numFileChannels)
            {
                chosen = l;
                break;
            }
        }
    }

    // Without a name or a fully fitting mask, the first layout of that count in BusLayouts order
    // is used.
    if (chosen == nullptr)
        chosen = candidates.front();

    result.layout = chosen->set;
    result.layoutName = chosen->name;

    if (useMask)
    {
        // Mapped again against the chosen layout, which may have come from the name or the
        // fallback rather than from the loop above.
        const int named = mapByMask (*channelMask, chosen->set, busOfFile);
        result.busChannelOfFileChannel = busOfFile;
        result.fromMask = true;
        // A mono file's single channel is the plug-in's single channel whatever its mask calls it.
        result.maskIncomplete = named < numFileChannels && numFileChannels > 1;
    }
    else
    {
        // Without a usable mask, file position i feeds the bus channel that is i-th in standard
        // WAV order.
        result.busChannelOfFileChannel = standardWavOrder (chosen->set);
        result.fromMask = false;
        result.maskIncomplete = false;
    }

    return {};
}
}   // namespace ChannelMapping
