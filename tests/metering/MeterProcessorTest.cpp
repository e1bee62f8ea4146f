// The meters and the output stage wired into the processor: where each reading is taken on the
// road of one block, activity, the measurement reference, MATCH and → TRIM, and the host value.
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "MeterRig.h"
#include "engine/ParameterIds.h"
#include "metering/MeterMath.h"

using namespace MeterRig;
using Set = juce::AudioChannelSet;
namespace Id = ParameterIds;

namespace
{
SignalFunction squareWave (double amplitude = 1.0, int period = 48)
{
    return [amplitude, period] (int, long t)
    { return (t % period) < period / 2 ? amplitude : -amplitude; };
}

/** With Energy and Foresight at 0 the limiter leaves a quiet tone alone (no wobble, no slope
    anticipation), so the loudness difference it makes is Gain itself. */
void makeTransparent (Rig& rig)
{
    rig.set (Id::energy, 0.0f);
    rig.set (Id::foresight, 0.0f);
}

float softLimit (float d)
{
    return (float) (18.0 * std::tanh ((double) d / 18.0));
}

double rms (const juce::AudioBuffer<double>& b, int ch)
{
    double s = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        s += b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (s / b.getNumSamples());
}
}

TEST (MeterProcessor, SquareWaveStaysUnderTheCeilingAndTrimShowsOnTheNextBlock)
{
    Rig rig;
    rig.set (Id::ceiling, -1.0f);
    rig.run (1.0, squareWave());

    EXPECT_LE (rig.meters().getTruePeakMaxDb(), -1.0f + 1.0e-3f);
    EXPECT_FALSE (rig.meters().isTruePeakOver());

    // Short full-scale square bursts, one per 100 ms block: the grip holds their peaks near the
    // ceiling while the loudness stays too low for the skyhook to pull them far down.
    Rig bursts (Set::stereo(), 4800);
    const SignalFunction burst = [] (int, long t)
    { return (t % 4800) < 48 ? ((t % 48) < 24 ? 1.0 : -1.0) : 0.0; };
    bursts.set (Id::ceiling, -1.0f);
    bursts.run (1.0, burst);
    EXPECT_LE (bursts.meters().getTruePeakMaxDb(), -1.0f + 1.0e-3f);
    EXPECT_FALSE (bursts.meters().isTruePeakOver());

    // TRIM +3 dB: the TRIM peak moves with this very block, the true peak from the next one on.
    for (const int target : { 0, 1, 3 })
        bursts->resetReadout (target);
    bursts.set (Id::trim, 3.0f);
    bursts.block (burst);
    EXPECT_NEAR (bursts.meters().getTrimPeakDb(), bursts.meters().getOutputSamplePeakDb() + 3.0f, 0.01f);
    EXPECT_EQ (bursts.meters().getTruePeakMax(), bursts.meters().getTruePeakRaw());
    EXPECT_FALSE (bursts.meters().isTruePeakOver());

    bursts.block (burst);
    EXPECT_NEAR (bursts.meters().getTruePeakMaxDb(), bursts.meters().getTrimPeakDb() - bursts.meters().getOutputSamplePeakDb() + MeterMath::gainToDb (bursts.meters().getTruePeakRaw()), 0.1f);
    EXPECT_GT (bursts.meters().getTruePeakMaxDb(), 0.0f);
    EXPECT_TRUE (bursts.meters().isTruePeakOver());

    // Target 0 clears both true-peak values and the over, not the TRIM peak.
    const float trimPeak = bursts.meters().getTrimPeakDb();
    bursts->resetReadout (0);
    EXPECT_EQ (bursts.meters().getTruePeakMaxDb(), -140.0f);
    EXPECT_EQ (bursts.meters().getTruePeakRaw(), 0.0f);
    EXPECT_FALSE (bursts.meters().isTruePeakOver());
    EXPECT_EQ (bursts.meters().getTrimPeakDb(), trimPeak);
}

TEST (MeterProcessor, ReadingsRestartWhenActivityStarts)
{
    Rig rig;
    rig.playHead.playing = true;
    rig.run (1.0, tone (-10.0));
    ASSERT_GT (rig.meters().getOutputSamplePeakDb(), -11.0f);
    ASSERT_GT (rig.loudness().getIntegratedLufs(), -140.0f);

    // Stopped and silent: nothing is measured and the holds stay.
    rig.playHead.playing = false;
    rig.run (0.5, silence());
    EXPECT_GT (rig.meters().getOutputSamplePeakDb(), -11.0f);
    EXPECT_GT (rig.loudness().getIntegratedLufs(), -140.0f);

    // The transport starts: everything time-integrated starts from nothing.
    rig.playHead.playing = true;
    rig.block (tone (-40.0));
    EXPECT_LT (rig.meters().getOutputSamplePeakDb(), -39.5f);   // the engine may still hold some reduction
    EXPECT_NEAR (rig.meters().getInputPeakDb (0), -40.0f, 0.01f);
    EXPECT_EQ (rig.loudness().getIntegratedLufs(), -140.0f);
    EXPECT_EQ (rig.loudness().getGatedBlockCount(), 0);

    // Still stopped, but signal above -100 dBFS arrives: that restarts the readings too.
    rig.run (1.0, tone (-10.0));
    rig.playHead.playing = false;
    rig.run (0.2, silence());
    rig.block (tone (-60.0));
    EXPECT_LT (rig.meters().getOutputSamplePeakDb(), -59.5f);
    EXPECT_NEAR (rig.meters().getInputPeakDb (1), -60.0f, 0.01f);
    EXPECT_EQ (rig.loudness().getIntegratedLufs(), -140.0f);

    // A host without transport information counts as playing; the tempo is published.
    rig.playHead.bpm = 128.0;
    rig.block (silence());
    EXPECT_EQ (rig.meters().getHostTempoBpm(), 128.0);
    rig.playHead.hasPosition = false;
    rig.run (0.5, silence());
    EXPECT_EQ (rig.meters().getHostTempoBpm(), 0.0);
    EXPECT_EQ (rig.loudness().getMomentaryLufs(), -140.0f);   // active, measuring silence
}

TEST (MeterProcessor, BypassPassesTheDryInputAndTellsTheHostNothing)
{
    Rig rig (Set::stereo(), 480, juce::AudioProcessor::wrapperType_VST3);
    rig.run (0.5, tone (-10.0));
    const float outputPeak = rig.meters().getOutputSamplePeak();

    const float levelBefore = rig.meters().getInputLevelDb (0);
    rig.set (Id::bypass, 1.0f);
    rig.block (tone (-3.0));
    for (int i = 0; i < 480; ++i)   // same samples, no 3-sample delay
        ASSERT_DOUBLE_EQ (rig.buffer.getSample (1, i), tone (-3.0) (1, rig.time - 480 + i));

    EXPECT_EQ (rig.meters().getOutputSamplePeak(), outputPeak);   // output meters do not run
    EXPECT_NEAR (rig.meters().getInputPeakDb (0), -3.0f, 0.01f);   // input meters do
    EXPECT_GT (rig.meters().getInputLevelDb (0), levelBefore + 0.3f);

    rig.hostTimer();
    EXPECT_EQ (rig->getHostGainReductionDb(), 0.0f);
    EXPECT_EQ (rig->getParameterTree().getParameter (Id::gainReduction)->getValue(), 0.0f);
}

TEST (MeterProcessor, MatchAttenuatesTheLouderPath)
{
    // +4 LU: the processed path is turned down by 18 tanh (4/18) = 3.94 dB.
    Rig louder, reference;
    for (auto* r : { &louder, &reference })
    {
        makeTransparent (*r);
        r->set (Id::gain, 4.0f);
        r->run (3.0, tone (-30.0));
    }

    const float d = louder.loudness().getInputIntegratedLufs() - louder.loudness().getIntegratedLufs();
    ASSERT_NEAR (d, -4.0f, 0.05f);

    louder.set (Id::match, 1.0f);
    EXPECT_EQ (louder->getMirror (ParameterTable::match), 1.0f);
    EXPECT_FLOAT_EQ (louder.loudness().getMatch().getProcessedGainDb(), softLimit (d));
    EXPECT_NEAR (louder.loudness().getMatch().getProcessedGainDb(), -3.94f, 0.03f);
    EXPECT_EQ (louder.loudness().getMatch().getBypassGainDb(), 0.0f);

    louder.block (tone (-30.0));
    reference.block (tone (-30.0));
    EXPECT_NEAR (20.0 * std::log10 (rms (louder.buffer, 0) / rms (reference.buffer, 0)), softLimit (d), 1.0e-4);
    // Readings come from before MATCH: they do not move when it engages.
    EXPECT_FLOAT_EQ (louder.loudness().getShortTermLufs(), reference.loudness().getShortTermLufs());

    // -2 LU: the bypass path is turned down by 1.99 dB, the processed one not at all.
    Rig quieter;
    makeTransparent (quieter);
    quieter.set (Id::gain, -2.0f);
    quieter.run (3.0, tone (-30.0));
    const float dq = quieter.loudness().getInputIntegratedLufs() - quieter.loudness().getIntegratedLufs();
    ASSERT_NEAR (dq, 2.0f, 0.05f);

    quieter.set (Id::match, 1.0f);
    EXPECT_FLOAT_EQ (quieter.loudness().getMatch().getBypassGainDb(), -softLimit (dq));
    EXPECT_NEAR (quieter.loudness().getMatch().getBypassGainDb(), -1.99f, 0.03f);
    EXPECT_EQ (quieter.loudness().getMatch().getProcessedGainDb(), 0.0f);
    quieter.set (Id::bypass, 1.0f);
    quieter.block (tone (-30.0));
    const double dryRms = std::pow (10.0, -30.0 / 20.0) / std::sqrt (2.0);
    EXPECT_NEAR (20.0 * std::log10 (rms (quieter.buffer, 0) / dryRms), -softLimit (dq), 1.0e-3);

    // Off: the gains are gone.
    quieter.set (Id::match, 0.0f);
    EXPECT_EQ (quieter.loudness().getMatch().getBypassGainDb(), 0.0f);
    quieter.block (tone (-30.0));
    EXPECT_NEAR (20.0 * std::log10 (rms (quieter.buffer, 0) / dryRms), 0.0, 1.0e-3);
}

TEST (MeterProcessor, MatchIsRefusedBeforeBothSidesIntegrate)
{
    Rig rig;
    rig.run (0.3, tone (-20.0));   // under 400 ms
    rig.set (Id::match, 1.0f);
    EXPECT_EQ (rig->getMirror (ParameterTable::match), 0.0f);
    EXPECT_TRUE (rig->isMatchFailed());
    EXPECT_EQ (rig.loudness().getMatch().getProcessedGainDb(), 0.0f);
    rig->clearMatchFailed();
    EXPECT_FALSE (rig->isMatchFailed());
}

TEST (MeterProcessor, CommitMatchToTrim)
{
    auto trimOf = [] (Rig& r)
    { return r->getParameterTree().getRawParameterValue (Id::trim)->load(); };

    // The engine adds 4 LU: TRIM comes down by 3.94 dB (to its 0.1 dB step) and the integrated
    // readings start again, so a second press does nothing.
    Rig rig;
    makeTransparent (rig);
    rig.set (Id::gain, 4.0f);
    rig.run (3.0, tone (-30.0));
    rig->commitMatchToTrim();
    EXPECT_NEAR (trimOf (rig), -3.94f, 0.051f);
    EXPECT_EQ (rig.loudness().getIntegratedLufs(), -140.0f);
    EXPECT_EQ (rig.loudness().getInputIntegratedLufs(), -140.0f);
    rig->commitMatchToTrim();
    EXPECT_NEAR (trimOf (rig), -3.94f, 0.051f);

    // The engine removes loudness: nothing to commit, nothing cleared.
    Rig quieter;
    makeTransparent (quieter);
    quieter.set (Id::gain, -2.0f);
    quieter.run (3.0, tone (-30.0));
    quieter->commitMatchToTrim();
    EXPECT_EQ (trimOf (quieter), 0.0f);
    EXPECT_GT (quieter.loudness().getIntegratedLufs(), -140.0f);

    // A -3 dB commit from Trim -11 stops at the range's end, -12.
    Rig clamped;
    makeTransparent (clamped);
    clamped.set (Id::gain, 3.0f);
    clamped.run (3.0, tone (-30.0));
    clamped.set (Id::trim, -11.0f);
    clamped->commitMatchToTrim();
    EXPECT_EQ (trimOf (clamped), -12.0f);
}

TEST (MeterProcessor, SwitchingTheReferenceClearsReadingsAndCancelsMatch)
{
    Rig rig (Set::create7point1point4());
    rig.set (Id::gain, 3.0f);
    rig.run (3.0, tone (-30.0));
    rig.set (Id::match, 1.0f);
    ASSERT_LT (rig.loudness().getMatch().getProcessedGainDb(), -2.0f);

    rig->setMeterReference51 (true);
    EXPECT_TRUE (rig->getMeterReference51());
    EXPECT_TRUE ((bool) rig->getExtraPropertyValue ("EXTRA", ExtraIds::meterRef51).getValue());

    rig.block (tone (-30.0));
    EXPECT_EQ (rig.loudness().getMatch().getProcessedGainDb(), 0.0f);
    EXPECT_TRUE (rig->isMatchFailed());
    EXPECT_EQ (rig.loudness().getIntegratedLufs(), -140.0f);
    EXPECT_EQ (rig.loudness().getMode(), LoudnessMeter::foldDown51);

    // A layout of 5.1 or less keeps and stores the layout as its reference.
    Rig bed (Set::create5point1());
    bed->setMeterReference51 (true);
    EXPECT_FALSE (bed->getMeterReference51());
    EXPECT_FALSE ((bool) bed->getExtraPropertyValue ("EXTRA", ExtraIds::meterRef51).getValue());
    bed.block (tone (-30.0));
    EXPECT_EQ (bed.loudness().getMode(), LoudnessMeter::layoutAsIs);
}

TEST (MeterProcessor, ImmersiveLayoutMeasuresItsFoldDown)
{
    // 7.1.4 with a tone on the top front left only: the fold-down puts it into L at -3 dB.
    const auto set = Set::create7point1point4();
    const int topFrontLeft = set.getChannelIndexForType (Set::topFrontLeft);

    Rig asIs (set), folded (set);
    folded->setMeterReference51 (true);
    asIs.run (3.0, onChannel (topFrontLeft, tone (-20.0)));
    folded.run (3.0, onChannel (topFrontLeft, tone (-20.0)));

    EXPECT_NEAR (folded.loudness().getShortTermLufs(), asIs.loudness().getShortTermLufs() - 3.01f, 0.02f);
    EXPECT_NEAR (folded.loudness().getInputShortTermLufs(), asIs.loudness().getInputShortTermLufs() - 3.01f, 0.02f);
    EXPECT_NEAR (folded.meters().getFoldDownTruePeakDb(), -23.0f, 0.2f);
    EXPECT_EQ (asIs.meters().getFoldDownTruePeakDb(), -140.0f);
}

TEST (MeterProcessor, LfeOnlyReadsNothingButItsOwnPeak)
{
    const auto set = Set::create5point1();
    Rig rig (set);
    ASSERT_TRUE (rig->hasLfe());
    rig.run (2.0, onChannel (set.getChannelIndexForType (Set::LFE), tone (-6.0, 60.0)));

    EXPECT_EQ (rig.loudness().getMomentaryLufs(), -140.0f);
    EXPECT_EQ (rig.loudness().getShortTermLufs(), -140.0f);
    EXPECT_EQ (rig.loudness().getIntegratedLufs(), -140.0f);
    EXPECT_EQ (rig.loudness().getInputIntegratedLufs(), -140.0f);
    EXPECT_NEAR (rig.meters().getLfePeakDb(), -6.0f, 0.2f);
}

TEST (MeterProcessor, GripReductionIsHeldThenFalls)
{
    // One full-scale burst, then silence: the engine's grip maximum of that block is held for
    // 0.5 s and then falls at 20 dB/s.
    Rig rig;
    rig.run (0.2, silence());
    rig.block ([] (int, long t)
               { return (t % 48) < 24 ? 1.0 : -1.0; });
    const float grip = rig->getEngine().getReadings().gripBlockMaxDb;
    ASSERT_GT (grip, 3.0f);
    EXPECT_FLOAT_EQ (rig.meters().getPeakGrHeldDb(), grip);

    rig.run (0.49, silence());
    EXPECT_FLOAT_EQ (rig.meters().getPeakGrHeldDb(), grip);
    rig.run (0.11, silence());   // 0.1 s past the hold
    EXPECT_NEAR (rig.meters().getPeakGrHeldDb(), grip - 2.0f, 1.0e-3f);
    EXPECT_GE (rig.meters().getGrMaxDb(), grip);
}

TEST (MeterProcessor, HostGainReductionValueByWrapper)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool hasParameter;
    };
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_VST3, true },
                           Case { juce::AudioProcessor::wrapperType_AudioUnit, true },
                           Case { juce::AudioProcessor::wrapperType_Standalone, false } })
    {
        Rig rig (Set::stereo(), 480, c.wrapper);
        rig.set (Id::gain, 12.0f);
        rig.run (2.0, tone (-3.0));
        rig.hostTimer();

        const float grDb = rig->getHostGainReductionDb();
        EXPECT_GT (grDb, 1.0f) << rig->wrapperTypeName;
        EXPECT_LE (grDb, 35.0f);
        EXPECT_NEAR (grDb, juce::jlimit (0.0f, 35.0f, rig.meters().getSustainedGrDb() + rig.meters().getPeakGrHeldDb()), 1.0e-5);

        auto* parameter = rig->getParameterTree().getParameter (Id::gainReduction);
        ASSERT_EQ (parameter != nullptr, c.hasParameter);
        if (parameter == nullptr)
            continue;

        const float expected = c.wrapper == juce::AudioProcessor::wrapperType_VST3
                                   ? 1.0f - std::pow (10.0f, -grDb / 20.0f)
                                   : std::pow (grDb / 35.0f, 0.43f);
        EXPECT_NEAR (parameter->getValue(), expected, 1.0e-3) << rig->wrapperTypeName;
    }
}

TEST (MeterProcessor, PublishingGainReductionDoesNotMarkThePresetModified)
{
    Rig rig (Set::stereo(), 480, juce::AudioProcessor::wrapperType_VST3);
    rig.set (Id::gain, 12.0f);
    rig->startTimer (PluginProcessor::presetTimerId, 1000);
    rig.run (1.0, tone (-3.0));
    rig.hostTimer();
    rig.run (1.0, tone (-20.0));
    rig.hostTimer();
    EXPECT_FALSE (rig->pendingModification.load());

    rig.set (Id::trim, -1.0f);   // an edit still counts
    EXPECT_TRUE (rig->pendingModification.load());
    rig->stopTimer (PluginProcessor::presetTimerId);
}

TEST (MeterProcessor, ProcessingAllocatesNothing)
{
    for (const auto& set : { Set::mono(), Set::stereo(), Set::create7point1point4() })
    {
        Rig rig (set);
        rig->setMeterReference51 (true);
        rig.set (Id::gain, 3.0f);
        rig.run (1.0, tone (-20.0));
        rig.set (Id::match, 1.0f);
        juce::AudioBuffer<float> floats (set.size(), 480);
        const auto programme = tone (-20.0), quiet = silence();   // the test's own functions allocate

        AllocationCounter::Scope allocations;
        rig.run (12.0, programme);   // history entries, range computations, a correlation turn-over
        rig.playHead.playing = false;
        rig.run (0.1, quiet);
        rig.playHead.playing = true;
        rig.run (0.5, programme);
        rig->processBlock (floats, rig.midi);
        EXPECT_EQ (allocations.finish(), 0u) << set.getDescription();
    }
}
