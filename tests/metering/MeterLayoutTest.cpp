/*
 * Checks how ChannelMapFromLayout maps JUCE channel sets to positions, and the gains foldDownTo51
 * applies. The first test pins positions in 7.1.4 and which layouts report exceeds51: all of the
 * cases from 7.1 upward do. The second gives each input channel its own power of two, so each of
 * the six output sums shows which inputs reached it and at what gain.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "metering/ChannelMapFromLayout.h"
#include "metering/FoldDown.h"

using Set = juce::AudioChannelSet;
using P = ChannelMap;

TEST (MeterLayout, ChannelMapIsBuiltByType)
{
    // JUCE orders channels by type, so 7.1.4 has its tops before the rear surrounds.
    const auto map = ChannelMapFromLayout::build (Set::create7point1point4());
    EXPECT_EQ (map[P::left], 0);
    EXPECT_EQ (map[P::lfe], 3);
    EXPECT_EQ (map[P::leftSurroundSide], 4);
    EXPECT_EQ (map[P::topFrontLeft], 6);
    EXPECT_EQ (map[P::topRearRight], 9);
    EXPECT_EQ (map[P::leftSurroundRear], 10);
    EXPECT_EQ (map[P::rightSurroundRear], 11);
    // 7.1.4 has side and rear surrounds, so the plain surround positions are absent.
    EXPECT_FALSE (map.has (P::leftSurround));
    EXPECT_FALSE (map.has (P::wideLeft));

    struct Case
    {
        Set set;
        bool exceeds;
    };
    const Case cases[] = {
        { Set::mono(), false },
        { Set::stereo(), false },
        { Set::createLCR(), false },
        { Set::quadraphonic(), false },
        { Set::create5point1(), false },
        { Set::create7point1(), true },
        { Set::create5point1point2(), true },
        { Set::create5point1point4(), true },
        { Set::create7point1point2(), true },
        { Set::create7point1point4(), true },
        { Set::create9point1point6(), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ChannelMapFromLayout::build (c.set).exceeds51(), c.exceeds) << c.set.getDescription();
}

TEST (MeterLayout, FoldDownTo51)
{
    // Channel k of the layout carries the constant 2^k, so every output sum shows which inputs
    // reached it and with what gain.
    constexpr double r = 0.7071067811865476;
    struct Case
    {
        Set set;
        std::array<std::vector<std::pair<P::Position, double>>, 6> expected;
    };

    // Expected gains per output L, R, C, LFE, Ls, Rs. Top side channels are split at 0.5 into both
    // front and surround, and stereo expects nothing on the last four outputs.
    const Case cases[] = {
        { Set::create7point1point4(), { { { { P::left, 1 }, { P::topFrontLeft, r } }, { { P::right, 1 }, { P::topFrontRight, r } }, { { P::centre, 1 } }, { { P::lfe, 1 } }, { { P::leftSurroundSide, 1 }, { P::leftSurroundRear, 1 }, { P::topRearLeft, r } }, { { P::rightSurroundSide, 1 }, { P::rightSurroundRear, 1 }, { P::topRearRight, r } } } } },
        { Set::create5point1point2(), { { { { P::left, 1 }, { P::topSideLeft, 0.5 } }, { { P::right, 1 }, { P::topSideRight, 0.5 } }, { { P::centre, 1 } }, { { P::lfe, 1 } }, { { P::leftSurround, 1 }, { P::topSideLeft, 0.5 } }, { { P::rightSurround, 1 }, { P::topSideRight, 0.5 } } } } },
        { Set::create9point1point6(), { { { { P::left, 1 }, { P::topFrontLeft, r }, { P::topSideLeft, 0.5 }, { P::wideLeft, r } }, { { P::right, 1 }, { P::topFrontRight, r }, { P::topSideRight, 0.5 }, { P::wideRight, r } }, { { P::centre, 1 } }, { { P::lfe, 1 } }, { { P::leftSurroundSide, 1 }, { P::leftSurroundRear, 1 }, { P::topSideLeft, 0.5 }, { P::topRearLeft, r } }, { { P::rightSurroundSide, 1 }, { P::rightSurroundRear, 1 }, { P::topSideRight, 0.5 }, { P::topRearRight, r } } } } },
        { Set::stereo(), { { { { P::left, 1 } }, { { P::right, 1 } }, {}, {}, {}, {} } } },
    };

    for (const auto& c : cases)
    {
        const auto map = ChannelMapFromLayout::build (c.set);
        const int numChannels = c.set.size();
        std::vector<std::vector<double>> in ((size_t) numChannels, std::vector<double> (4));
        std::vector<const double*> inPtrs;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // Channel k carries 2^k, up to 2^15 for the 16 channels of 9.1.6, so every weighted
            // sum stays exact in double.
            std::fill (in[(size_t) ch].begin(), in[(size_t) ch].end(), (double) (1 << ch));
            inPtrs.push_back (in[(size_t) ch].data());
        }

        // Prefilled with 99, so an output that foldDownTo51 leaves unwritten fails the check;
        // stereo's four empty outputs must be written as zero.
        std::vector<std::vector<double>> out (6, std::vector<double> (4, 99.0));
        std::vector<double*> outPtrs;
        for (auto& o : out)
            outPtrs.push_back (o.data());

        foldDownTo51 (map, inPtrs.data(), numChannels, outPtrs.data(), 4);

        for (size_t o = 0; o < 6; ++o)
        {
            double expected = 0.0;
            for (const auto& [position, gain] : c.expected[o])
                expected += gain * (double) (1 << map[position]);
            for (const double v : out[o])
                EXPECT_DOUBLE_EQ (v, expected) << c.set.getDescription() << " output " << o;
        }
    }
}
