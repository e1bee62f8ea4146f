/*
 * Copies one set of the processor's published readings into the panel's public fields on each
 * refresh and derives the figures the panel draws from them. A change in the layout name, LFE
 * presence or fold-down flags is gathered first, and layoutChanged runs at most once per call,
 * after every flag is set. PLR, the correlation warning state, and the MATCH or DRIFT figure
 * follow from the readings. Whether MATCH was engaged and whether "→ TRIM" was shown persist in
 * this object between calls, so the pulse and the button's hysteresis depend on the previous call.
 */
#include "LoudnessPanelRefresh.h"

#include "metering/LoudnessMatch.h"

#include <cmath>
#include <limits>

namespace
{
// A reading counts as measured only when it is strictly above this floor, so exactly -140 means
// nothing measured.
constexpr float nothing = -140.0f;
constexpr float noFigure = std::numeric_limits<float>::quiet_NaN();

bool measured (float db) noexcept
{
    return db > nothing;
}
} // namespace

juce::String LoudnessPanelRefresh::layoutNameOf (const juce::AudioChannelSet& set, int numLfeChannels)
{
    using Set = juce::AudioChannelSet;

    if (set.size() == 0)
        return "-";

    const std::pair<Set, const char*> named[] = {
        {Set::mono(), "MONO"},
        {Set::stereo(), "STEREO"},
        {Set::createLCR(), "LCR"},
        {Set::quadraphonic(), "QUAD"},
        {Set::create5point1(), "5.1"},
        {Set::create7point1(), "7.1"},
        {Set::create5point1point2(), "5.1.2"},
        {Set::create5point1point4(), "5.1.4"},
        {Set::create7point1point2(), "7.1.2"},
        {Set::create7point1point4(), "7.1.4"},
    };

    for (const auto& [standard, name] : named)
        if (set == standard)
            return name;

    // Checked only after the standard sets: any 16-channel set with an LFE is named 9.1.6,
    // whatever its channel order.
    if (set.size() == 16 && numLfeChannels > 0)
        return "9.1.6";

    // For example, 12 channels with 2 LFE channels read "10.2 (12ch)".
    return juce::String (set.size() - numLfeChannels) + "." + juce::String (numLfeChannels) + " (" + juce::String (set.size()) + "ch)";
}

float LoudnessPanelRefresh::matchDifference (const Readings& r) noexcept
{
    // Both meters need gated blocks and real readings; input -14 and output -16 give +2, meaning
    // the output is quieter.
    if (r.gatedBlocks > 0 && r.inputGatedBlocks > 0 && measured (r.inputIntegratedLufs) && measured (r.integratedLufs))
        return r.inputIntegratedLufs - r.integratedLufs;

    return noFigure;
}

float LoudnessPanelRefresh::commitStepDb (float m) noexcept
{
    return LoudnessMatch::commitDb (m);
}

int LoudnessPanelRefresh::nextCorrelationState (int state, float c) noexcept
{
    switch (state)
    {
        case 0:
            // The states have hysteresis. From 0, the state moves to 1 below 0.1 and to 2 below
            // -0.1. Leaving 1 for 0 needs 0.15, and leaving 2 needs -0.05. So c = 0.12 stays 1 if
            // the state was already 1, but stays 0 from 0.
            return c < -0.1f ? 2 : (c < 0.1f ? 1 : 0);
        case 1:
            return c < -0.1f ? 2 : (c >= 0.15f ? 0 : 1);
        default:
            return c >= -0.05f ? 1 : 2;
    }
}

void LoudnessPanelRefresh::apply (LoudnessPanel& panel, const Readings& r, double nowMs)
{
    // Layout.
    const bool isStereo = r.layoutName == "STEREO";
    bool layoutMoved = false;

    if (r.layoutName != panel.layoutName || isStereo != panel.isStereo || r.hasLfe != panel.hasLfe)
    {
        panel.layoutName = r.layoutName;
        panel.isStereo = isStereo;
        panel.hasLfe = r.hasLfe;
        layoutMoved = true;
    }

    // Loudness.
    if (r.hasLfe)
        panel.lfePeak = r.lfePeakDb;

    panel.lufsI = r.integratedLufs;
    panel.lufsS = r.shortTermLufs;
    panel.lufsM = r.momentaryLufs;
    panel.lra = r.loudnessRange;

    // Measurement reference.
    const bool available = r.layoutExceeds51;
    // The 5.1 reference is only active on layouts wider than 5.1, so tpOut is left untouched
    // otherwise.
    const bool active = r.meterReference51 && r.layoutExceeds51;
    if (available != panel.foldDownAvailable || active != panel.foldDownActive)
    {
        panel.foldDownAvailable = available;
        panel.foldDownActive = active;
        layoutMoved = true;
    }

    if (available && active)
        panel.tpOut = r.foldDownTruePeakDb;

    if (layoutMoved)
        panel.layoutChanged();

    // Peaks and correlation.
    panel.peakOut = r.outputSamplePeakDb;
    panel.tpMax = r.truePeakMaxDb;
    // For example, TP MAX -1 and LUFS-I -14 give a PLR of 13; it reads 0 when either side is
    // unmeasured.
    panel.plr = measured (panel.tpMax) && measured (r.integratedLufs) ? panel.tpMax - r.integratedLufs : 0.0f;
    panel.correlation = r.correlation;
    panel.correlationState = nextCorrelationState (panel.correlationState, r.correlation);

    panel.trimPeak = r.trimPeakDb;
    // The processor's gain-reduction values are negated before the panel draws them.
    panel.grSlow = -r.sustainedGrDb;
    panel.grFast = -r.peakGrHeldDb;
    panel.grMax = -r.grMaxDb;
    panel.tpSteady = !r.truePeakOver;

    // MATCH: while engaged the row shows how far the short-term difference has drifted from the
    // captured one; otherwise what a capture would take now.
    if (r.matchEngaged)
    {
        const float d = measured (r.inputShortTermLufs) && measured (r.shortTermLufs) ? r.inputShortTermLufs - r.shortTermLufs : noFigure;
        panel.matchValue = std::isfinite (d) ? d - r.matchDriftReferenceDb : noFigure;
        panel.driftMode = true;

        // The pulse is armed only on the refresh where MATCH turns on, and only when both meters
        // have gated blocks.
        if (!matchWasEngaged && r.gatedBlocks > 0 && r.inputGatedBlocks > 0)
            panel.matchPulseUntil = nowMs + matchPulseMs;
    }
    else
    {
        panel.matchValue = matchDifference (r);
        panel.driftMode = false;
    }

    matchWasEngaged = r.matchEngaged;

    // "→ TRIM", with a band in which it keeps its last state so that it does not flicker.
    const float m = matchDifference (r);
    const float s = std::isfinite (m) ? commitStepDb (m) : 0.0f;

    // The button shows once the commit step reaches -0.1 dB and hides at -0.02 or above, or when
    // there is no figure. A step of -0.05 keeps whichever state came before.
    if (std::isfinite (m) && s <= -0.1f)
        trimButtonShown = true;
    else if (!std::isfinite (m) || s >= -0.02f)
        trimButtonShown = false;

    if (panel.trimCommitAvailable != trimButtonShown)
    {
        panel.trimCommitAvailable = trimButtonShown;
        // A hidden button cannot stay hovered.
        if (!trimButtonShown)
            panel.trimButtonHovered = false;
        panel.repaint();
    }
}
