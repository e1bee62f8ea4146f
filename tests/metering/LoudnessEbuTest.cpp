// EBU-style programmes (steady tones and gated segments in the manner of EBU Tech 3341, loudness
// range programmes in the manner of Tech 3342), generated here and measured twice: by the
// plug-in's LoudnessMeter and, independently, by libebur128. The two use different K-weighting
// shelves (ours reads a 1 kHz tone a quarter LU lower), so the integrated comparison allows for
// that one constant, measured once on a reference tone. Loudness range has no such offset.
#include <gtest/gtest.h>

#include <ebur128.h>

#include <cstdio>
#include <memory>

#include "MeterTestSignals.h"

using namespace MeterTestSignals;

namespace
{
constexpr double fs = 48000.0;
constexpr double silent = -INFINITY;

struct Readings
{
    double momentary, shortTerm, integrated, range;
};

Readings measureOurs (const Signal& s, const std::vector<int>& channels, const ChannelMap& map)
{
    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare (fs, 512, channels, map);
    feedOutput (*meter, s);
    return { meter->getMomentaryLufs(), meter->getShortTermLufs(), meter->getIntegratedLufs(), meter->getLoudnessRange() };
}

Readings measureOurs (const Signal& s)
{
    std::vector<int> channels;
    for (int ch = 0; ch < s.numChannels; ++ch)
        channels.push_back (ch);
    return measureOurs (s, channels, stereoMap());
}

/** libebur128 over the same samples; every channel weighted 1.0 unless told otherwise. */
Readings measureReference (const Signal& s, bool standardSurroundWeights = false)
{
    auto* st = ebur128_init ((unsigned) s.numChannels, (unsigned long) fs,
                             EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA);
    for (int ch = 0; ch < s.numChannels; ++ch)
    {
        const int type = ch == 0 ? EBUR128_LEFT : ch == 1 ? EBUR128_RIGHT
                                                          : (standardSurroundWeights && ch >= 3 ? EBUR128_LEFT_SURROUND : EBUR128_CENTER);
        ebur128_set_channel (st, (unsigned) ch, type);
    }

    std::vector<double> interleaved (s.length() * (size_t) s.numChannels);
    for (size_t i = 0; i < s.length(); ++i)
        for (int ch = 0; ch < s.numChannels; ++ch)
            interleaved[i * (size_t) s.numChannels + (size_t) ch] = s.data[(size_t) ch][i];

    ebur128_add_frames_double (st, interleaved.data(), s.length());

    Readings r {};
    ebur128_loudness_momentary (st, &r.momentary);
    ebur128_loudness_shortterm (st, &r.shortTerm);
    ebur128_loudness_global (st, &r.integrated);
    ebur128_loudness_range (st, &r.range);
    ebur128_destroy (&st);
    return r;
}

/** Our reading minus libebur128's on a steady 1 kHz stereo tone: the K-weighting difference at 1 kHz. */
double weightingOffsetAt1k()
{
    static const double offset = []
    {
        const auto s = stereoTones ({ { 20.0, -23.0 } }, fs);
        return measureOurs (s).integrated - measureReference (s).integrated;
    }();
    return offset;
}

void printRow (const char* name, const char* what, double expected, double ours, double reference)
{
    std::printf ("| %-44s | %-4s | %7.2f | %8.3f | %9.3f | %+7.3f |\n", name, what, expected, ours, reference, ours - reference);
}
}

TEST (LoudnessEbu, WeightingOffsetAt1kHzIsAQuarterLU)
{
    // Ours: +0.43 dB at 997 Hz against the standard's +0.69 dB that the -0.691 constant undoes.
    const double offset = weightingOffsetAt1k();
    std::printf ("K-weighting offset at 1 kHz (ours - libebur128): %+.4f LU\n", offset);
    EXPECT_NEAR (offset, -0.26, 0.03);
}

TEST (LoudnessEbu, SteadyTonesAndGatedSegmentsMatchLibebur128)
{
    struct Case
    {
        const char* name;
        std::vector<Segment> segments;
        int numChannels;
        double expectedIntegrated;   // what a standard meter reads
    };

    const std::vector<Case> cases {
        { "1 kHz -23 dBFS 20 s", { { 20, { -23 } } }, 2, -23.0 },
        { "1 kHz -33 dBFS 20 s", { { 20, { -33 } } }, 2, -33.0 },
        { "-36/-23/-36 dBFS 10/60/10 s", { { 10, { -36 } }, { 60, { -23 } }, { 10, { -36 } } }, 2, -23.0 },
        { "-72/-36/-23/-36/-72 dBFS", { { 10, { -72 } }, { 10, { -36 } }, { 60, { -23 } }, { 10, { -36 } }, { 10, { -72 } } }, 2, -23.0 },
        { "-26/-20/-26 dBFS 20/20.1/20 s", { { 20, { -26 } }, { 20.1, { -20 } }, { 20, { -26 } } }, 2, -23.0 },
        { "silence/-23/silence 5/20/5 s", { { 5, { silent } }, { 20, { -23 } }, { 5, { silent } } }, 2, -23.0 },
        // Five channels, L R C at -28 and Ls Rs at -24.5 dBFS: (3 x 10^-2.8 + 2 x 10^-2.45) / 2
        // gives -22.27 with every channel weighted 1.0, as this meter (and the reference here)
        // weights them; a meter that weights the surrounds +1.5 dB would read -21.31.
        { "5.0: LRC -28, LsRs -24.5 dBFS (unweighted)", { { 20, { -28, -28, -28, -24.5, -24.5 } } }, 5, -22.27 },
    };

    const double offset = weightingOffsetAt1k();
    std::printf ("| %-44s | %-4s | %7s | %8s | %9s | %7s |\n", "programme", "", "expect", "Olvex", "libebur128", "diff");

    for (const auto& c : cases)
    {
        const auto s = sineProgramme (c.segments, c.numChannels, fs);
        const auto ours = measureOurs (s);
        const auto ref = measureReference (s);

        printRow (c.name, "I", c.expectedIntegrated, ours.integrated, ref.integrated);

        EXPECT_NEAR (ref.integrated, c.expectedIntegrated, 0.1) << c.name;
        EXPECT_NEAR (ours.integrated, ref.integrated + offset, 0.01) << c.name;
    }
}

TEST (LoudnessEbu, MomentaryAndShortTermOfSteadyTonesMatchLibebur128)
{
    const double offset = weightingOffsetAt1k();

    for (const double db : { -23.0, -33.0, -6.0 })
    {
        const auto s = stereoTones ({ { 10.0, db } }, fs);   // a whole number of 100 ms blocks
        const auto ours = measureOurs (s);
        const auto ref = measureReference (s);

        EXPECT_NEAR (ours.momentary, ref.momentary + offset, 0.01) << db;
        EXPECT_NEAR (ours.shortTerm, ref.shortTerm + offset, 0.01) << db;
        EXPECT_NEAR (ours.shortTerm, db + offset, 0.05) << db;
    }

    // Alternating -20 / -30 dBFS in 1.34 s / 1.66 s periods: a 3 s window always holds the same
    // energy, so short-term reads -23 (plus our weighting) however the window is aligned.
    std::vector<std::pair<double, double>> alternating;
    for (int k = 0; k < 5; ++k)
    {
        alternating.push_back ({ 1.34, -20.0 });
        alternating.push_back ({ 1.66, -30.0 });
    }
    const auto s = stereoTones (alternating, fs);
    const auto ours = measureOurs (s);
    EXPECT_NEAR (ours.shortTerm, -23.0 + offset, 0.1);
    EXPECT_NEAR (ours.shortTerm, measureReference (s).shortTerm + offset, 0.02);
}

TEST (LoudnessEbu, LoudnessRangeProgrammesMatchLibebur128)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> segments;
        double expectedRange;
    };

    const std::vector<Case> cases {
        { "-20/-30 dBFS 20 s each", { { 20, -20 }, { 20, -30 } }, 10.0 },
        { "-20/-15 dBFS 20 s each", { { 20, -20 }, { 20, -15 } }, 5.0 },
        { "-40/-20 dBFS 20 s each", { { 20, -40 }, { 20, -20 } }, 20.0 },
        // The relative gate must sit 20 LU below the power mean (about -47 LUFS here), which
        // drops the -50 dBFS parts; a gate from the arithmetic mean in LU (-58) keeps them and
        // reads 30 LU.
        { "-50/-35/-20/-35/-50 dBFS 20 s", { { 20, -50 }, { 20, -35 }, { 20, -20 }, { 20, -35 }, { 20, -50 } }, 15.0 },
    };

    std::printf ("| %-44s | %-4s | %7s | %8s | %9s | %7s |\n", "programme", "", "expect", "Olvex", "libebur128", "diff");

    for (const auto& c : cases)
    {
        const auto s = stereoTones (c.segments, fs);
        const auto ours = measureOurs (s);
        const auto ref = measureReference (s);

        printRow (c.name, "LRA", c.expectedRange, ours.range, ref.range);

        EXPECT_NEAR (ours.range, c.expectedRange, 1.0) << c.name;   // the EBU tolerance
        EXPECT_NEAR (ours.range, ref.range, 0.1) << c.name;
    }
}
