#pragma once

#include "LoudnessPanel.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The loudness panel's refresh: copies one set of the processor's published readings into the
    panel and derives what the panel shows from them (layout flags, PLR, the correlation warning,
    the MATCH / DRIFT figure and its pulse, the "→ TRIM" button with its hysteresis).

    It remembers, between refreshes, whether MATCH was engaged and whether the "→ TRIM" button
    was shown; the editor owns one for its panel, so both start false when the editor opens. */
class LoudnessPanelRefresh
{
public:
    /** One copy of the published values the panel needs, read without locks. */
    struct Readings
    {
        juce::String layoutName{"STEREO"};
        bool hasLfe = false;
        bool layoutExceeds51 = false, meterReference51 = false;

        float lfePeakDb = -140.0f;
        float integratedLufs = -140.0f, shortTermLufs = -140.0f, momentaryLufs = -140.0f, loudnessRange = 0.0f;
        float inputIntegratedLufs = -140.0f, inputShortTermLufs = -140.0f;
        int gatedBlocks = 0, inputGatedBlocks = 0;

        float foldDownTruePeakDb = -140.0f;
        float outputSamplePeakDb = -140.0f, truePeakMaxDb = -140.0f;
        bool truePeakOver = false;
        float correlation = 1.0f;
        float trimPeakDb = -140.0f;
        float sustainedGrDb = 0.0f, peakGrHeldDb = 0.0f, grMaxDb = 0.0f;

        bool matchEngaged = false; // the MATCH switch exists and is on
        float matchDriftReferenceDb = 0.0f;
    };

    /** Fills the panel from the readings; nowMs is the panel's clock (LoudnessPanel::nowMs). */
    void apply (LoudnessPanel& panel, const Readings& readings, double nowMs);

    bool wasMatchEngaged() const noexcept { return matchWasEngaged; }
    bool isTrimButtonRemembered() const noexcept { return trimButtonShown; }

    /** The layout's display name: the standard sets by name, any 16-channel set with an LFE as
        "9.1.6", else "<main>.<lfe> (<total>ch)"; "-" without channels. */
    static juce::String layoutNameOf (const juce::AudioChannelSet& set, int numLfeChannels);

    /** Input minus output integrated loudness, NaN unless both sides have gated blocks and
        readings above -140. */
    static float matchDifference (const Readings&) noexcept;

    /** The TRIM change a commit of the match difference m would make: min (0, 18 tanh (m / 18)). */
    static float commitStepDb (float m) noexcept;

    /** The correlation warning state after one refresh: 0 none, 1 slow pulse, 2 fast bright pulse. */
    static int nextCorrelationState (int state, float correlation) noexcept;

    static constexpr double matchPulseMs = 2000.0;

private:
    bool matchWasEngaged = false;
    bool trimButtonShown = false;
};
