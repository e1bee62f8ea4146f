#pragma once

#include "EditableValueLabel.h"
#include "FineTuneSlider.h"
#include "TrimKnobLookAndFeel.h"
#include "gui/PhosphorTheme.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>

/** The right-hand column of the metering row: one 22 px row per reading (output peak,
    correlation or LFE peak, the three gain-reduction figures, the TRIM knob with the post-TRIM
    peak, true peak, integrated loudness, the loudness match with its "→ TRIM" button, short-term
    and momentary loudness, LRA, PLR) and a reset button. Layouts with an LFE channel, mono
    layouts and layouts that allow the 5.1 fold-down reference move rows or add them; where both
    fold-down rows would take the stack past the panel's foot, the rows below LUFS-I close up to
    21 px.

    The panel keeps no meter state of its own: onRefresh fills the public readings on each 50 ms
    tick (LoudnessPanelRefresh does this from the processor's published values), and clicks on
    held readouts go out through onReset. Only rows whose picture changed are repainted. Pulses,
    flashes and blinking read the clock of GuiSeams, so tests step time. */
class LoudnessPanel : public juce::Component,
                      public juce::Timer,
                      public PhosphorTheme::Listener
{
public:
    /** What a reset clears in the processor; the numbers are the processor's reset targets. */
    enum class ResetTarget
    {
        tpMax = 0,
        peakOut = 1,
        lfePeak = 2,
        trimPeak = 3,
        grMax = 4,
        integrated = 5,
        lra = 6,
        tpOut = 7,
        all = 8
    };

    /** Row types; the number is the hit test's answer. */
    enum RowType
    {
        noRow = -1,
        peakOutRow = 0,
        correlationRow = 1,
        grSlowRow = 2,
        grFastRow = 3,
        grMaxRow = 4,
        trimRow = 5,
        trimPeakRow = 6,
        tpMaxRow = 7,
        lufsIRow = 8,
        matchRow = 9,
        lufsSRow = 10,
        lufsMRow = 11,
        lraRow = 12,
        plrRow = 13,
        resetRow = 14,
        lfePeakRow = 15,
        tpOutRow = 16,
        referenceRow = 17,
        numRowTypes = 18
    };

    /** The layout flags that place the rows. */
    struct RowLayout
    {
        bool isStereo = true, hasLfe = false, foldDownAvailable = false, foldDownActive = false;
    };

    static constexpr int rowHeight = 22;
    /** The height the editor's design grid gives the metering row, and so the panel: every row
        of every layout fits within it. */
    static constexpr int designHeight = 379;
    static constexpr int refreshIntervalMs = 50;

    /** The y of a row type, or -1 when the layout hides it. */
    static int rowY (int type, RowLayout layout) noexcept;
    /** The row type whose band holds a y (x plays no part), or noRow. */
    static int rowAt (float y, RowLayout layout) noexcept;
    /** The tooltip text of a row (the MATCH row's depends on driftMode). */
    static juce::String helpTextFor (int type, bool driftMode);
    static bool isClickable (int type) noexcept;

    explicit LoudnessPanel (PhosphorTheme& theme);
    ~LoudnessPanel() override;

    //==============================================================================
    std::function<void (bool useFoldDown)> onMeterReferenceChanged;
    std::function<void()> onCommitTrim;
    std::function<void (const juce::String&)> onHoverText;
    std::function<void (ResetTarget)> onReset;
    /** Fills the readings; called on every tick. */
    std::function<void (LoudnessPanel&)> onRefresh;

    //==============================================================================
    // Readings, filled by onRefresh. dB values: -140 stands for no reading.
    float lufsI = -140.0f, lufsS = -140.0f, lufsM = -140.0f;
    float lra = 0.0f;
    float matchValue = std::numeric_limits<float>::quiet_NaN();
    bool driftMode = false;
    double matchPulseUntil = 0.0;   // ms on the GuiSeams clock
    bool trimCommitAvailable = false, trimButtonHovered = false;
    float peakOut = -140.0f, tpMax = -140.0f;
    float plr = 0.0f;
    float correlation = 1.0f;
    juce::String layoutName { "STEREO" };
    bool isStereo = true, hasLfe = false;
    float lfePeak = -140.0f, tpOut = -140.0f;
    bool foldDownAvailable = false, foldDownActive = false;
    int correlationState = 0;
    float trimPeak = -140.0f;
    float grSlow = 0.0f, grFast = 0.0f, grMax = 0.0f;
    bool tpSteady = true;

    /** The TRIM knob: the editor attaches the slider to the TRIM parameter and adds the label to
        the tab chain of the value fields. */
    TrimKnobLookAndFeel trimLookAndFeel;
    FineTuneSlider trimSlider;
    EditableValueLabel trimLabel;

    /** The TRIM field's text for a value: one decimal, no unit. */
    static juce::String trimText (double value);

    RowLayout getRowLayout() const noexcept { return { isStereo, hasLfe, foldDownAvailable, foldDownActive }; }

    /** Re-places what depends on the row layout (the TRIM knob) and repaints everything; the
        refresh calls it when the layout name or a layout flag changed. */
    void layoutChanged();

    /** The GuiSeams clock in milliseconds. */
    static double nowMs();

    bool isResetPressed() const noexcept { return resetPressed; }
    bool isResetHovered() const noexcept { return resetHovered; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    /** True while a row's value is drawn flashed (GR MAX, TRIM PEAK, TP MAX, LUFS-I, LRA, reset). */
    bool isFlashing (int type) const;

    /** The area of the "→ TRIM" button in the MATCH row. */
    juce::Rectangle<float> trimButtonArea() const;
    /** The LIVE / 5.1 switch box in the REF row (empty when the row is hidden). */
    juce::Rectangle<float> referenceSwitchArea() const;

    /** The area the last tick marked for repainting (empty when nothing changed). */
    const juce::RectangleList<int>& getLastRefreshArea() const noexcept { return lastRefreshArea; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;
    void themeChanged() override;

private:
    enum Flash
    {
        grMaxFlash,
        trimPeakFlash,
        tpMaxFlash,
        lufsIFlash,
        lraFlash,
        resetFlash,
        numFlashes
    };
    static int flashOf (int type) noexcept;

    /** A compact description of everything a row draws: equal faces paint equal pixels. */
    juce::String rowFace (int type, double now) const;
    juce::Rectangle<int> rowArea (int type) const;
    void updateHover (juce::Point<float> position);
    void buildTrimKnob();
    void applyTrimLabelStyle();
    void commitTypedTrim();
    void sendHelpText (int type);

    void paintRow (juce::Graphics&, int type, int y, double now) const;
    void paintLabel (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box) const;
    void paintValue (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box, float level, float fontSize) const;
    void paintCorrelation (juce::Graphics&, int y, double now) const;
    void paintGainReductionRow (juce::Graphics&, int type, int y, double now) const;
    void paintTruePeakMax (juce::Graphics&, int y, double now) const;
    void paintReferenceSwitch (juce::Graphics&, int y) const;
    void paintMatch (juce::Graphics&, int y, double now) const;
    void paintReset (juce::Graphics&, int y, double now) const;
    void paintDashedRule (juce::Graphics&, int y) const;
    void drawGainReductionIcon (juce::Graphics&, juce::Rectangle<float> area, bool composure) const;

    float correlationPulse (double now) const noexcept;
    juce::Colour correlationColour() const;
    bool tpDotLit (double now) const noexcept;
    float matchPulseAlpha (double now) const noexcept;

    PhosphorTheme* theme;
    std::array<double, numFlashes> flashUntil {};
    bool resetPressed = false, resetHovered = false;
    int hoveredRow = noRow;

    std::array<juce::String, numRowTypes> shownFaces;
    RowLayout shownLayout;
    juce::RectangleList<int> lastRefreshArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessPanel)
};
