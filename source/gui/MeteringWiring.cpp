/*
 * Gathers the processor's meter, loudness and layout readings into one Readings value and wires
 * the metering region's input meter, GR strip and loudness panel to the processor through lambdas.
 * Every lambda captures the processor by reference, and the panel refresh also captures refresh by
 * reference, so both must outlive the region's callbacks. Each panel refresh reads fresh values,
 * applies them, drops a refused MATCH switch and then runs afterRefresh.
 */
#include "MeteringWiring.h"

#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"

namespace MeteringWiring
{
LoudnessPanelRefresh::Readings readLoudness (PluginProcessor& p)
{
    const auto& meters = p.getMeters();
    const auto& loudness = meters.getLoudness();

    LoudnessPanelRefresh::Readings r;
    // The name comes from the main input bus layout and the number of LFE channels.
    r.layoutName = LoudnessPanelRefresh::layoutNameOf (p.getChannelLayoutOfBus (true, 0), (int) p.getLfeChannels().size());
    r.hasLfe = p.hasLfe();
    r.layoutExceeds51 = p.getLayoutExceeds51();
    r.meterReference51 = p.getMeterReference51();

    r.lfePeakDb = meters.getLfePeakDb();
    r.integratedLufs = loudness.getIntegratedLufs();
    r.shortTermLufs = loudness.getShortTermLufs();
    r.momentaryLufs = loudness.getMomentaryLufs();
    r.loudnessRange = loudness.getLoudnessRange();
    r.inputIntegratedLufs = loudness.getInputIntegratedLufs();
    r.inputShortTermLufs = loudness.getInputShortTermLufs();
    r.gatedBlocks = loudness.getGatedBlockCount();
    r.inputGatedBlocks = loudness.getInputGatedBlockCount();

    r.foldDownTruePeakDb = meters.getFoldDownTruePeakDb();
    r.outputSamplePeakDb = meters.getOutputSamplePeakDb();
    r.truePeakMaxDb = meters.getTruePeakMaxDb();
    r.truePeakOver = meters.isTruePeakOver();
    r.correlation = meters.getCorrelation();
    r.trimPeakDb = meters.getTrimPeakDb();
    r.sustainedGrDb = meters.getSustainedGrDb();
    r.peakGrHeldDb = meters.getPeakGrHeldDb();
    r.grMaxDb = meters.getGrMaxDb();

    // If the match parameter is absent, matchEngaged keeps the struct's default. A value above 0.5
    // counts as on.
    if (auto* match = p.getParameterTree().getRawParameterValue (ParameterIds::match))
        r.matchEngaged = match->load() > 0.5f;
    r.matchDriftReferenceDb = loudness.getMatch().getDriftReferenceDb();
    return r;
}

void connect (MeteringRegion& region, PluginProcessor& p, LoudnessPanelRefresh& refresh, std::function<void()> afterRefresh)
{
    auto& meter = region.inputMeter;
    meter.onRefresh = [&p] (InputMeter& m)
    {
        // Sides 0 and 1 are polled on each refresh. onResetPeak maps right to 1 and left to 0.
        for (int side = 0; side < 2; ++side)
        {
            m.level[(size_t) side] = p.getMeters().getInputLevelDb (side);
            m.peakHold[(size_t) side] = p.getMeters().getInputPeakDb (side);
        }
    };
    meter.onResetPeak = [&p] (bool right)
    { p.resetInputPeak (right ? 1 : 0); };

    auto& strip = region.grStrip;
    strip.source = [&p]
    { return p.takeGRStripSample(); };
    strip.onRangeChanged = [&p] (int depth)
    { p.setExtraProperty (depth, ExtraIds::grStripRange); };

    const auto stored = p.getExtraPropertyValue ("EXTRA", ExtraIds::grStripRange).getValue();
    // A void value means no depth was ever stored, so the strip keeps its own default.
    if (!stored.isVoid())
        strip.restoreDepth ((float) stored);

    auto& panel = region.loudnessPanel;
    panel.onRefresh = [&p, &refresh, afterRefresh] (LoudnessPanel& target)
    {
        refresh.apply (target, readLoudness (p), LoudnessPanel::nowMs());

        // A refused capture leaves the MATCH switch on; it is dropped here, with the host told.
        if (p.isMatchFailed())
        {
            // The flag is cleared first so one refusal is handled once. The switch is turned off
            // only if it is still on, and setValueNotifyingHost lets the host see the change.
            p.clearMatchFailed();

            if (auto* match = p.getParameterTree().getParameter (ParameterIds::match))
                if (match->getValue() > 0.5f)
                    match->setValueNotifyingHost (0.0f);
        }

        // This runs after apply, so it sees the panel already updated with this round's readings.
        if (afterRefresh)
            afterRefresh();
    };
    panel.onReset = [&p] (LoudnessPanel::ResetTarget target)
    { p.resetReadout ((int) target); };
    panel.onCommitTrim = [&p]
    { p.commitMatchToTrim(); };
    panel.onMeterReferenceChanged = [&p] (bool on)
    { p.setMeterReference51 (on); };
}
} // namespace MeteringWiring
