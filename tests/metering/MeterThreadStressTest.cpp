// The audio thread and the message thread on the meters at once: one thread processes blocks
// (with the transport starting and stopping), the other resets every readout target, reads every
// reading, switches the 5.1 reference, presses MATCH and → TRIM and runs the host timer. Under
// ThreadSanitizer (scripts/run-tsan.sh) this is the proof that the reset hand-over and the
// published readings are race-free; in the ordinary suite it checks that nothing is torn (the
// meters still measure correctly afterwards).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "MeterRig.h"
#include "engine/ParameterIds.h"

using namespace MeterRig;
namespace Id = ParameterIds;

namespace
{
double stressSeconds()
{
    if (const char* s = std::getenv ("OLVEX_STRESS_SECONDS"))
        return std::max (0.5, std::atof (s));
    return 5.0;
}

/** Every reading the editor can see, folded into one number so none of the loads is optimised away. */
double readEverything (PluginProcessor& p)
{
    const auto& m = p.getMeters();
    const auto& l = m.getLoudness();
    double sum = 0.0;
    for (int side = 0; side < 2; ++side)
        sum += m.getInputPeak (side) + m.getInputPeakDb (side) + m.getInputLevelDb (side);
    sum += m.getTruePeakRaw() + m.getTruePeakMax() + m.getTruePeakMaxDb() + (m.isTruePeakOver() ? 1 : 0);
    sum += m.getOutputSamplePeakDb() + m.getLfePeakDb() + m.getTrimPeakDb() + m.getFoldDownTruePeakDb();
    sum += m.getCorrelation() + m.getSustainedGrDb() + m.getPeakGrHeldDb() + m.getGrMaxDb() + (m.isGripActive() ? 1 : 0);
    sum += m.getHostTempoBpm();
    sum += l.getMomentaryLufs() + l.getShortTermLufs() + l.getIntegratedLufs() + l.getLoudnessRange();
    sum += l.getInputShortTermLufs() + l.getInputIntegratedLufs() + l.getGatedBlockCount() + l.getInputGatedBlockCount();
    sum += l.getMatch().getProcessedGainDb() + l.getMatch().getBypassGainDb() + l.getMatch().getDriftReferenceDb();
    sum += (p.isMatchFailed() ? 1 : 0) + (p.getMeterReference51() ? 1 : 0) + (p.getLayoutExceeds51() ? 1 : 0) + (p.hasLfe() ? 1 : 0);
    sum += p.getHostGainReductionDb();
    sum += l.getMode();
    const auto engine = p.getEngine().getReadings();
    sum += engine.sustainedGrDb + engine.gripBlockMaxDb + engine.grMaxCandidateDb + (engine.gripActive ? 1 : 0);
    return sum;
}
}

TEST (MeterThreadStress, MessageThreadResetsWhileAudioRuns)
{
    const auto layout = juce::AudioChannelSet::create7point1point4();
    constexpr int blockSize = 256;
    Rig rig (layout, blockSize, juce::AudioProcessor::wrapperType_VST3);
    rig.set (Id::gain, 4.0f);

    // Programme: noise with a slow level swell, so loudness, range, peaks and correlation all move.
    const int length = 48000 * 4;
    juce::AudioBuffer<double> programme (layout.size(), length);
    {
        std::mt19937 rng (5);
        std::normal_distribution<double> noise (0.0, 1.0);
        for (int ch = 0; ch < layout.size(); ++ch)
            for (int i = 0; i < length; ++i)
                programme.setSample (ch, i, (0.02 + 0.3 * (0.5 + 0.5 * std::sin (i * 6.2832 / length))) * noise (rng));
    }

    std::atomic<bool> stop { false };
    std::atomic<long> blocksProcessed { 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<double> buffer (layout.size(), blockSize);
        juce::MidiBuffer midi;
        long block = 0;
        int position = 0;

        while (! stop.load())
        {
            // The transport stops for a while every few seconds (silent, then with signal).
            const long phase = block % 1200;
            rig.playHead.playing = phase < 1000;
            const bool silent = phase >= 1000 && phase < 1100;

            for (int ch = 0; ch < layout.size(); ++ch)
                buffer.copyFrom (ch, 0, programme, ch, position, blockSize);
            if (silent)
                buffer.clear();

            rig->processBlock (buffer, midi);
            position = (position + blockSize) % (length - blockSize);
            ++block;
            blocksProcessed.store (block);
        } });

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double> (stressSeconds());
    long round = 0;
    double sink = 0.0;

    while (std::chrono::steady_clock::now() < deadline)
    {
        rig->resetReadout ((int) (round % 9));
        rig->resetInputPeak ((int) (round % 2));
        sink += readEverything (*rig);

        const auto strip = rig->takeGRStripSample();
        sink += strip.sustained + strip.peak;

        if (round % 3 == 0)
            rig.hostTimer();
        if (round % 7 == 0)
            rig->setMeterReference51 ((round / 7) % 2 == 0);
        if (round % 5 == 0)
            rig.set (Id::match, (round / 5) % 2 == 0 ? 1.0f : 0.0f);
        if (round % 11 == 0)
            rig->commitMatchToTrim();
        if (round % 37 == 0)
            rig.set (Id::trim, 0.0f);
        if (rig->isMatchFailed())
            rig->clearMatchFailed();

        ++round;
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    stop = true;
    audio.join();

    EXPECT_TRUE (std::isfinite (sink));
    EXPECT_GT (blocksProcessed.load(), 100);
    EXPECT_GT (round, 100);
    std::printf ("stress: %ld audio blocks, %ld message-thread rounds\n", blocksProcessed.load(), round);

    // Nothing was left torn: after a full restart the meter reads a plain tone correctly.
    rig->setMeterReference51 (false);
    rig.set (Id::match, 0.0f);
    rig.set (Id::trim, 0.0f);
    rig.set (Id::gain, 0.0f);
    rig.set (Id::energy, 0.0f);   // no wobble and no slope anticipation: the limiter
    rig.set (Id::foresight, 0.0f);   // leaves a quiet tone alone
    rig.playHead.playing = true;
    rig.run (5.0, silence());   // lets the limiter's sustained reduction relax
    rig->resetReadout (8);
    rig.run (4.0, onChannel (0, tone (-30.0)));   // the first 100 ms still carry the filters' noise tail
    const auto& loudness = rig->getMeters().getLoudness();
    EXPECT_NEAR (loudness.getInputShortTermLufs(), -33.01 - 0.26, 0.02);
    EXPECT_NEAR (loudness.getInputIntegratedLufs(), -33.01 - 0.26, 0.05);
    EXPECT_NEAR (loudness.getShortTermLufs(), loudness.getInputShortTermLufs(), 0.05);
    EXPECT_NEAR (loudness.getIntegratedLufs(), loudness.getInputIntegratedLufs(), 0.05);
    EXPECT_EQ (loudness.getGatedBlockCount(), 37);
    EXPECT_EQ (loudness.getInputGatedBlockCount(), 37);
}
