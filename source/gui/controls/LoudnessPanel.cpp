/*
 * Shows a column of meter rows (output and LFE peaks, correlation, gain reduction, trim, true
 * peak, loudness figures, a reference switch, a match readout and a reset button) next to an
 * editable TRIM knob with its own label. The public values are filled by onRefresh on each 33 ms
 * tick. rowFace then turns every row into a string holding everything its pixels depend on,
 * including the time-driven pulses, blinks and flashes, and a row is repainted only when that
 * string differs from the one in shownFaces. A change in the stereo, LFE or fold-down flags lays
 * the knob out again and repaints the whole panel. rowY places each row for the current layout,
 * and a negative y means the row is not shown. Clicks are mapped to rows by rowAt and become
 * onReset, onCommitTrim or onMeterReferenceChanged calls. Some of these start a short flash, timed
 * against the millisecond counter that GuiSeams provides.
 */
#include "LoudnessPanel.h"

#include "KnobIcons.h"
#include "MeterText.h"
#include "gui/GuiSeams.h"
#include "gui/JuceCompat.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// This text is sent instead of the match row's own help while the pointer is over the commit
// button.
const char* const trimButtonHelp = "Commit the current loudness match into TRIM. One press applies once.";

/** A colour with its alpha multiplied by k, rounded and limited to 255. */
juce::Colour alphaTimes (juce::Colour c, float k)
{
    // Scales the alpha and clamps the result. For example, alpha 200 with k 0.45 gives 90, and
    // alpha 255 with k 1.2 gives 306, which is clamped to 255.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c.getAlpha() * k)));
}

bool inFuture (double until, double now) noexcept
{
    // The comparison is strict, so a flash ends at exactly its deadline.
    return until > now;
}
} // namespace

// The look-and-feel is built from the same theme before the knob is created, so the knob can use
// it from the start.
LoudnessPanel::LoudnessPanel (PhosphorTheme& t)
    : trimLookAndFeel (t)
    , theme (&t)
{
    theme->addListener (this);
    // The knob and label are built before the timer starts, so the first tick finds both in place.
    buildTrimKnob();
    startTimer (refreshIntervalMs);
}

LoudnessPanel::~LoudnessPanel()
{
    stopTimer();
    // The slider is detached from trimLookAndFeel before the members are destroyed, so it no
    // longer points at that look-and-feel once it is gone.
    trimSlider.setLookAndFeel (nullptr);
    theme->removeListener (this);
}

//==============================================================================
juce::String LoudnessPanel::trimText (double value)
{
    // One decimal place matches the knob's 0.1 step, so the label shows every value the knob can
    // hold.
    return MeterText::oneDecimal ((float) value);
}

void LoudnessPanel::buildTrimKnob()
{
    trimSlider.setLookAndFeel (&trimLookAndFeel);
    trimSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    trimSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // TRIM runs from -12 to +6 in steps of 0.1. Values set later, typed ones included, are held to
    // this range and step.
    trimSlider.setRange (-12.0, 6.0, 0.1);
    trimSlider.setValue (0.0, juce::dontSendNotification);
    trimSlider.setDoubleClickReturnValue (true, 0.0); // double-click or Alt-click
    // The knob turns through 270 degrees, from 225 to 495, and stops at both ends rather than
    // wrapping around.
    trimSlider.setRotaryParameters (juce::degreesToRadians (225.0f), juce::degreesToRadians (495.0f), true);
    trimSlider.setVelocityBasedMode (false);
    // Every value change, whether from dragging, a double-click reset or typed text, rewrites the
    // label with trimText.
    trimSlider.onValueChange = [this]
    { trimLabel.setText (trimText (trimSlider.getValue()), juce::dontSendNotification); };
    addAndMakeVisible (trimSlider);

    trimLabel.setJustificationType (juce::Justification::centredRight);
    // A single click opens the editor. Because losing focus is not set to discard the edit, the
    // typed text is kept.
    trimLabel.setEditable (true, false, false);
    applyTrimLabelStyle();
    trimLabel.setText (trimText (trimSlider.getValue()), juce::dontSendNotification);
    // The editor opens with the knob's own value rather than whatever text the label happens to
    // show.
    trimLabel.getEditText = [this]
    { return trimText (trimSlider.getValue()); };
    trimLabel.onTextChange = [this]
    { commitTypedTrim(); };
    trimLabel.setTitle ("TRIM");
    trimLabel.setHelpText (helpTextFor (trimRow, false));
    addAndMakeVisible (trimLabel);
}

void LoudnessPanel::commitTypedTrim()
{
    // Text without a finite number counts as 0, as in every value field: no NaN reaches TRIM.
    const double typed = EditableValueLabel::readNumber (trimLabel.getText()).value_or (0.0);
    // The slider clamps and snaps the typed value. For example, 20 becomes 6.0 and 1.27 becomes
    // 1.3, and the change is notified at once.
    trimSlider.setValue (typed, juce::sendNotificationSync);
    // The label is rewritten even when the value did not change. In that case no change
    // notification fires, so without this step the raw typed text would stay on screen.
    trimLabel.setText (trimText (trimSlider.getValue()), juce::dontSendNotification);
}

void LoudnessPanel::applyTrimLabelStyle()
{
    const auto font = theme->getFont (14.0f);
    // The font is replaced, and the label repainted, only when it differs, so a theme change that
    // keeps the font causes no extra repaint.
    if (font != trimLabel.getFont())
    {
        trimLabel.setFont (font);
        trimLabel.repaint();
    }

    trimLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    trimLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    trimLabel.setColour (juce::Label::textColourId, theme->getColour (0.7f));
    // While the label is being edited it gets a slightly lighter background, an outline and
    // brighter text. When not editing it has no background or outline.
    trimLabel.setColour (juce::Label::backgroundWhenEditingColourId, theme->getBackground().brighter (0.06f));
    trimLabel.setColour (juce::Label::outlineWhenEditingColourId, theme->getColour (0.3f));
    trimLabel.setColour (juce::Label::textWhenEditingColourId, theme->getColour (0.85f));
}

double LoudnessPanel::nowMs()
{
    // Every pulse, blink and flash in this panel is timed against this one counter, in
    // milliseconds.
    return (double) GuiSeams::get().millisecondCounter();
}

// Maps each row that can flash to its slot in flashUntil. All other rows return -1, which
// isFlashing and rowFace treat as never flashing.
int LoudnessPanel::flashOf (int type) noexcept
{
    switch (type)
    {
        case grMaxRow:
            return grMaxFlash;
        case trimPeakRow:
            return trimPeakFlash;
        case tpMaxRow:
            return tpMaxFlash;
        case lufsIRow:
            return lufsIFlash;
        case lraRow:
            return lraFlash;
        case resetRow:
            return resetFlash;
        default:
            return -1;
    }
}

bool LoudnessPanel::isFlashing (int type) const
{
    const int f = flashOf (type);
    return f >= 0 && inFuture (flashUntil[(size_t) f], nowMs());
}

//==============================================================================
void LoudnessPanel::layoutChanged()
{
    // The new layout is recorded first, so the next tick does not see it as a change and repaint
    // everything a second time.
    shownLayout = getRowLayout();
    resized();
    // The whole panel is marked as refreshed, for anyone who reads lastRefreshArea.
    lastRefreshArea.add (getLocalBounds());
    repaint();
}

void LoudnessPanel::resized()
{
    // The TRIM knob follows its row.
    const int w = getWidth();
    // The TRIM row starts at 138 when the LFE row is shown and at 116 when it is not, and one row
    // higher when the layout is not stereo.
    const int top = (hasLfe ? 138 : 116) - (isStereo ? 0 : rowHeight);

    trimSlider.setBounds (4, top + 2, 40, 40);
    // A full sweep of the range takes a drag of twice the knob's width, which is 80 px.
    trimSlider.setMouseDragSensitivity (2 * trimSlider.getWidth());

    const float labelWidth = 0.2f * (float) w;
    // The label takes the right-hand fifth of the width. For example, a width of 200 gives a 40 px
    // box at x 160.
    trimLabel.setBounds (juce::Rectangle<float> ((float) w - labelWidth, (float) top, labelWidth, (float) rowHeight).toNearestInt());
}

void LoudnessPanel::themeChanged()
{
    applyTrimLabelStyle();
    trimSlider.repaint();
    repaint();
}

juce::Rectangle<int> LoudnessPanel::rowArea (int type) const
{
    const int y = rowY (type, getRowLayout());
    if (y < 0)
        return {};

    // The rules above GR SLOW, TRIM, LUFS-I and reset lie just above their rows.
    return {0, y - 2, getWidth(), rowHeight + 2};
}

juce::Rectangle<float> LoudnessPanel::trimButtonArea() const
{
    const float y = (float) rowY (matchRow, getRowLayout());
    // The commit button is 48 x 17 and centred horizontally in the match row. paintMatch draws it
    // in this same box, and the hover and click tests use it too.
    return {(float) (getWidth() - 48) / 2.0f, y + 2.5f, 48.0f, 17.0f};
}

juce::Rectangle<float> LoudnessPanel::referenceSwitchArea() const
{
    const int y = rowY (referenceRow, getRowLayout());
    if (y < 0)
        return {};

    // The switch is right-aligned 4 px from the edge. This is the box paintReferenceSwitch draws
    // in, and mouseDown splits it at its centre.
    return {(float) getWidth() - 68.0f, (float) y + 2.0f, 64.0f, 18.0f};
}

//==============================================================================
float LoudnessPanel::correlationPulse (double now) const noexcept
{
    // State 0 is steady at full alpha. State 1 pulses between 0.6 and 1.0 at 1 Hz, and state 2
    // pulses between 0.4 and 1.0 at 2 Hz.
    if (correlationState == 0)
        return 1.0f;

    const float a = correlationState == 1 ? 0.6f : 0.4f;
    const float omega = correlationState == 1 ? twoPi : 2.0f * twoPi;
    const double t = now / 1000.0;
    // The sine is centred on (1 + a) / 2 with an amplitude of (1 - a) / 2. For a = 0.6 that gives
    // 0.8 ± 0.2, so the pulse never goes below a.
    return (1.0f + a) / 2.0f + (1.0f - a) / 2.0f * (float) std::sin ((double) omega * t);
}

juce::Colour LoudnessPanel::correlationColour() const
{
    return theme->getColour (correlationState == 2 ? 0.85f : 0.7f);
}

bool LoudnessPanel::tpDotLit (double now) const noexcept
{
    // Once a click on TP MAX sets tpSteady, the dot stays unlit and stops blinking.
    if (tpSteady)
        return false;

    // 1.5 Hz: lit during the first half of each cycle.
    const double cycles = now / 1000.0 * 1.5;
    // For example, at now = 1000 ms there have been 1.5 cycles. The fraction 0.5 is not below 0.5,
    // so the dot is unlit.
    return cycles - std::floor (cycles) < 0.5;
}

float LoudnessPanel::matchPulseAlpha (double now) const noexcept
{
    // The alpha swings between 0.4 and 1.0 twice a second.
    return 0.7f + 0.3f * (float) std::sin (2.0 * (double) twoPi * now / 1000.0);
}

//==============================================================================
juce::String LoudnessPanel::rowFace (int type, double now) const
{
    // Appends "*" while the row's flash is running, so the face changes both when the flash starts
    // and when it ends.
    const auto flashed = [&] (int t)
    { return flashOf (t) >= 0 && inFuture (flashUntil[(size_t) flashOf (t)], now) ? "*" : ""; };

    switch (type)
    {
        case peakOutRow:
            return MeterText::oneDecimal (peakOut);
        case lfePeakRow:
            return MeterText::oneDecimal (lfePeak);
        case grSlowRow:
            // The second field is the bar fill in quarter pixels. The 60 px bar spans 6 dB, which
            // is 10 px per dB, so for example -1.5 dB gives 60. Positive values clamp to 0,
            // matching paint, which fills nothing above 0 dB.
            return MeterText::oneDecimal (grSlow) + "|" + juce::String (juce::roundToInt (juce::jlimit (0.0f, 6.0f, -grSlow) * 40.0f));
        case grFastRow:
            return MeterText::oneDecimal (grFast) + "|" + juce::String (juce::roundToInt (juce::jlimit (0.0f, 6.0f, -grFast) * 40.0f));
        case grMaxRow:
            return MeterText::oneDecimal (grMax) + flashed (type);
        case trimPeakRow:
            // "^" marks a trim peak above 0 dB, which paintRow draws brighter.
            return MeterText::oneDecimal (trimPeak) + (trimPeak > 0.0f ? "^" : "") + flashed (type);
        case tpMaxRow:
            // "o" follows the blinking dot, so the row repaints on each blink and not only when
            // the value changes.
            return MeterText::oneDecimal (tpMax) + (tpDotLit (now) ? "o" : "") + flashed (type);
        case lufsIRow:
            return MeterText::oneDecimal (lufsI) + flashed (type);
        case tpOutRow:
            return MeterText::oneDecimal (tpOut);
        case lufsSRow:
            return MeterText::oneDecimal (lufsS);
        case lufsMRow:
            return MeterText::oneDecimal (lufsM);
        case lraRow:
            return MeterText::oneDecimal (lra) + flashed (type);
        case plrRow:
            return MeterText::oneDecimal (plr);
        case referenceRow:
            return foldDownActive ? "5.1" : "LIVE";

        case correlationRow:
        {
            const float k = correlationPulse (now);
            // The pointer offset from the centre, in quarter pixels, and the pulsed alpha are both
            // in the face, so a pulse alone is enough to repaint the row.
            const float p = 35.0f * juce::jlimit (-1.0f, 1.0f, std::isfinite (correlation) ? correlation : 1.0f);
            return MeterText::correlation (correlation) + "|" + juce::String (correlationState) + "|" + juce::String (juce::roundToInt (p * 4.0f)) + "|" + juce::String (alphaTimes (correlationColour(), k).getAlpha());
        }

        case matchRow:
        {
            const bool pulsing = inFuture (matchPulseUntil, now);
            // The face holds the mode letter, the figure when it is finite, the pulse alpha while
            // a pulse runs, and the button state: B when shown, H when hovered.
            return juce::String (driftMode ? "D" : "M") + (std::isfinite (matchValue) ? MeterText::matchFigure (matchValue) : juce::String()) + "|" + (pulsing ? juce::String (alphaTimes (theme->getColour (0.85f), matchPulseAlpha (now)).getAlpha()) : juce::String()) + "|" + (trimCommitAvailable ? (trimButtonHovered ? "H" : "B") : "");
        }

        case resetRow:
            // Pressed, flashing and hovered each change how the reset button looks, so each one
            // changes the face.
            return juce::String (resetPressed ? "P" : "") + (inFuture (flashUntil[resetFlash], now) ? "F" : "") + (resetHovered ? "H" : "");

        default:
            return {};
    }
}

void LoudnessPanel::timerCallback()
{
    // The list is cleared before anything else, so after an unchanged tick it is empty.
    lastRefreshArea.clear();

    // The values are refreshed first, so every face below reflects this tick's readings.
    if (onRefresh)
        onRefresh (*this);

    const double now = nowMs();

    const auto layout = getRowLayout();
    // Only these four flags change which rows exist and where they sit, so they alone decide
    // whether the whole panel is redrawn.
    const bool layoutMoved = layout.isStereo != shownLayout.isStereo || layout.hasLfe != shownLayout.hasLfe || layout.foldDownAvailable != shownLayout.foldDownAvailable || layout.foldDownActive != shownLayout.foldDownActive;

    if (layoutMoved)
    {
        shownLayout = layout;
        // resized moves the knob and label to the TRIM row's new position.
        resized();
    }

    for (int type = 0; type < numRowTypes; ++type)
    {
        auto face = rowFace (type, now);
        // When the layout moved, every face is stored again but no row is repainted on its own;
        // the full repaint below covers them all.
        if (!layoutMoved && face == shownFaces[(size_t) type])
            continue;

        shownFaces[(size_t) type] = std::move (face);

        // A hidden row still stores its face, so it shows no stale change when it reappears.
        if (!layoutMoved && rowY (type, layout) >= 0)
        {
            lastRefreshArea.add (rowArea (type));
            repaint (rowArea (type));
        }
    }

    if (layoutMoved)
    {
        lastRefreshArea.add (getLocalBounds());
        repaint();
    }
}

//==============================================================================
void LoudnessPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getBackground());

    const auto layout = getRowLayout();
    const double now = nowMs();

    for (int type = 0; type < numRowTypes; ++type)
    {
        const int y = rowY (type, layout);
        // The clip test uses the same rectangle as rowArea, so a partial repaint redraws only the
        // rows it touches.
        if (y < 0 || !g.clipRegionIntersects (juce::Rectangle<int> (0, y - 2, getWidth(), rowHeight + 2)))
            continue;

        paintRow (g, type, y, now);
    }
}

void LoudnessPanel::paintLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box) const
{
    g.setColour (theme->getColour (0.3f));
    g.setFont (theme->getFont (11.0f));
    g.drawText (text, box, juce::Justification::centredLeft, false);
}

void LoudnessPanel::paintValue (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float level, float fontSize) const
{
    g.setColour (theme->getColour (level));
    g.setFont (theme->getFont (fontSize));
    g.drawText (text, box, juce::Justification::centredRight, false);
}

void LoudnessPanel::paintDashedRule (juce::Graphics& g, int y) const
{
    static constexpr float dashes[] = {4.0f, 3.0f};
    const float lineY = (float) y - 2.0f + 0.5f; // on the pixel row y - 2
    g.setColour (theme->getColour (0.3f));
    g.drawDashedLine ({4.0f, lineY, (float) getWidth() - 4.0f, lineY}, dashes, 2, 1.0f);
}

void LoudnessPanel::paintRow (juce::Graphics& g, int type, int y, double now) const
{
    const float w = (float) getWidth();
    // The label and value box is inset 4 px on each side. Labels are drawn left-justified in it
    // and values right-justified.
    const juce::Rectangle<float> box (4.0f, (float) y, w - 8.0f, (float) rowHeight);

    const auto valueLevel = [&] (float normal)
    { return isFlashing (type) ? 0.85f : normal; };

    switch (type)
    {
        case peakOutRow:
            paintLabel (g, "PEAK OUT", box);
            paintValue (g, MeterText::oneDecimal (peakOut), box, 0.7f, 14.0f);
            break;

        case correlationRow:
            paintLabel (g, "CORR", box);
            paintCorrelation (g, y, now);
            break;

        case lfePeakRow:
            g.setColour (alphaTimes (theme->getColour (0.3f), 0.08f));
            g.fillRect (juce::Rectangle<float> (4.0f, 22.0f, w - 8.0f, 22.0f));
            paintLabel (g, "LFE PEAK", box);
            paintValue (g, MeterText::oneDecimal (lfePeak), box, lfePeak >= -3.0f ? 0.95f : 0.7f, 14.0f);
            break;

        case grSlowRow:
        case grFastRow:
        case grMaxRow:
            paintGainReductionRow (g, type, y, now);
            break;

        case trimRow:
            paintDashedRule (g, y);
            // The TRIM label starts at x 52, to the right of the 40 px knob placed at x 4.
            paintLabel (g, "TRIM", {52.0f, (float) y, w - 56.0f, (float) rowHeight});
            break;

        case trimPeakRow:
        {
            const juce::Rectangle<float> trimBox (52.0f, (float) y, w - 56.0f, (float) rowHeight);
            paintLabel (g, "TRIM PEAK", trimBox);
            paintValue (g, MeterText::oneDecimal (trimPeak), trimBox,
                        valueLevel (trimPeak > 0.0f && std::isfinite (trimPeak) ? 0.95f : 0.7f), 14.0f);
            break;
        }

        case tpMaxRow:
            paintTruePeakMax (g, y, now);
            break;

        case lufsIRow:
            g.setColour (alphaTimes (theme->getColour (0.18f), 0.45f));
            // The rule sits at y - 1, inside the rectangle rowArea gives for this row, so a
            // repaint of the row also redraws it.
            g.drawHorizontalLine (y - 1, 4.0f, w - 4.0f);
            paintLabel (g, "LUFS-I", box);
            paintValue (g, MeterText::oneDecimal (lufsI), box, valueLevel (0.85f), 18.0f);
            break;

        case tpOutRow:
            paintLabel (g, "TP OUT", box);
            paintValue (g, MeterText::oneDecimal (tpOut), box, 0.7f, 14.0f);
            break;

        case referenceRow:
            paintLabel (g, "REF", box);
            paintReferenceSwitch (g, y);
            break;

        case matchRow:
            paintMatch (g, y, now);
            break;

        case lufsSRow:
            paintLabel (g, "LUFS-S", box);
            paintValue (g, MeterText::oneDecimal (lufsS), box, 0.7f, 14.0f);
            break;

        case lufsMRow:
            paintLabel (g, "LUFS-M", box);
            paintValue (g, MeterText::oneDecimal (lufsM), box, 0.7f, 14.0f);
            break;

        case lraRow:
            paintLabel (g, "LRA", box);
            paintValue (g, MeterText::oneDecimal (lra), box, valueLevel (0.7f), 14.0f);
            break;

        case plrRow:
            paintLabel (g, "PLR", box);
            paintValue (g, MeterText::oneDecimal (plr), box, 0.7f, 14.0f);
            break;

        case resetRow:
            paintReset (g, y, now);
            break;

        default:
            break;
    }
}

void LoudnessPanel::paintCorrelation (juce::Graphics& g, int, double now) const
{
    const float w = (float) getWidth();
    // cx is the centre of the inset box. The scale runs ±35 px around it, with ticks at -1, 0 and
    // +1.
    const float cx = (w - 8.0f) / 2.0f + 4.0f;

    g.setColour (alphaTimes (theme->getColour (0.3f), 0.5f));
    g.fillRect (juce::Rectangle<float> (cx - 35.0f, 32.5f, 70.0f, 1.0f));

    g.setColour (theme->getColour (0.3f));
    g.fillRect (juce::Rectangle<float> (cx - 35.5f, 31.0f, 1.0f, 4.0f));
    g.fillRect (juce::Rectangle<float> (cx - 0.5f, 30.0f, 1.0f, 6.0f));
    g.fillRect (juce::Rectangle<float> (cx + 34.5f, 31.0f, 1.0f, 4.0f));

    // A non-finite correlation is drawn as +1, here and in the face in rowFace, so the two stay in
    // step.
    const float value = std::isfinite (correlation) ? correlation : 1.0f;
    const float p = cx + 35.0f * juce::jlimit (-1.0f, 1.0f, value);
    const float k = correlationPulse (now);
    const auto c = correlationColour();

    // For example, a correlation of 0.5 puts p at cx + 17.5 and fills the 17.5 px between the
    // centre and p. Within half a pixel of the centre no bar is drawn.
    if (std::abs (p - cx) > 0.5f)
    {
        g.setColour (alphaTimes (c, k));
        g.fillRect (juce::Rectangle<float> (juce::jmin (p, cx), 29.0f, std::abs (p - cx), 8.0f));
    }

    // The pointer is drawn up to 1.2 times as opaque as the bar, capped at full alpha, so it stays
    // visible at the bottom of a pulse.
    g.setColour (alphaTimes (c, juce::jmin (1.0f, 1.2f * k)));
    g.fillRect (juce::Rectangle<float> (p - 1.0f, 27.4f, 2.0f, 11.2f));

    g.setColour (alphaTimes (c, k));
    g.setFont (theme->getFont (14.0f));
    g.drawText (MeterText::correlation (value), juce::Rectangle<float> (4.0f, 22.0f, w - 8.0f, 22.0f),
                juce::Justification::centredRight, false);
}

void LoudnessPanel::paintGainReductionRow (juce::Graphics& g, int type, int y, double) const
{
    const float w = (float) getWidth();
    const float fy = (float) y;
    const juce::Rectangle<float> labelBox (27.0f, fy, w - 31.0f, (float) rowHeight);

    const float value = type == grSlowRow ? grSlow : (type == grFastRow ? grFast : grMax);
    const char* label = type == grSlowRow ? "GR SLOW" : (type == grFastRow ? "GR FAST" : "GR MAX");

    if (type == grSlowRow)
    {
        g.setColour (alphaTimes (theme->getColour (0.18f), 0.45f));
        g.drawHorizontalLine (y - 1, 4.0f, w - 4.0f);
    }

    if (type != grMaxRow)
    {
        // GR SLOW gets the composure icon and GR FAST the grip icon. GR MAX has neither an icon
        // nor a bar.
        drawGainReductionIcon (g, {4.0f, fy + 5.5f, 16.0f, 11.0f}, type == grSlowRow);

        const juce::Rectangle<float> bar (w - 122.0f, fy + 7.0f, 60.0f, 8.0f);
        g.setColour (theme->getColour (0.3f));
        g.drawRect (bar, 1.0f);

        // The 60 px bar spans 6 dB of reduction. For example, -3 dB fills 30 px, anything below -6
        // dB fills all of it, and positive values leave it empty.
        if (value <= 0.0f)
        {
            g.setColour (theme->getColour (0.7f));
            g.fillRect (bar.withWidth (60.0f * juce::jmin (6.0f, -value) / 6.0f));
        }
    }

    paintLabel (g, label, labelBox);
    paintValue (g, MeterText::oneDecimal (value), labelBox, type == grMaxRow && isFlashing (type) ? 0.85f : 0.7f, 14.0f);
}

void LoudnessPanel::paintTruePeakMax (juce::Graphics& g, int y, double now) const
{
    const float w = (float) getWidth();
    const juce::Rectangle<float> box (4.0f, (float) y, w - 8.0f, (float) rowHeight);

    paintLabel (g, "TP MAX", box);
    paintValue (g, MeterText::oneDecimal (tpMax), box, isFlashing (tpMaxRow) ? 0.85f : 0.7f, 14.0f);

    // The dot is placed 18 px past the measured width of the label text, so it follows the theme's
    // font.
    const float labelWidth = JuceCompat::stringWidth (theme->getFont (11.0f), "TP MAX");
    g.setColour (theme->getColour (tpDotLit (now) ? 0.85f : 0.3f));
    g.fillEllipse (4.0f + labelWidth + 18.0f, (float) y + 7.0f, 8.0f, 8.0f);
}

void LoudnessPanel::paintReferenceSwitch (juce::Graphics& g, int y) const
{
    const juce::Rectangle<float> box ((float) getWidth() - 68.0f, (float) y + 2.0f, 64.0f, 18.0f);

    g.setColour (theme->getColour (0.18f));
    g.drawRoundedRectangle ({box.getX() + 0.5f, box.getY() + 0.5f, 63.0f, 17.0f}, 3.0f, 1.0f);

    const auto live = box.withWidth (32.0f);
    // The switch is split into two 32 px halves, left for LIVE and right for 5.1.
    const auto folded = live.withX (box.getX() + 32.0f);
    const auto selected = foldDownActive ? folded : live;

    g.setColour (theme->getColour (0.85f));
    g.fillRoundedRectangle (selected.reduced (1.0f), 3.0f);

    g.setFont (theme->getFont (10.0f));
    // The selected half is filled, and its text takes the background colour so it stays readable
    // on the fill.
    g.setColour (foldDownActive ? theme->getColour (0.3f) : theme->getBackground());
    g.drawText ("LIVE", live, juce::Justification::centred, false);
    g.setColour (foldDownActive ? theme->getBackground() : theme->getColour (0.3f));
    g.drawText ("5.1", folded, juce::Justification::centred, false);
}

void LoudnessPanel::paintMatch (juce::Graphics& g, int y, double now) const
{
    const float w = (float) getWidth();
    const juce::Rectangle<float> box (4.0f, (float) y, w - 8.0f, (float) rowHeight);
    // While the pulse runs, both the caption and the figure take the pulsing colour.
    const bool pulsing = inFuture (matchPulseUntil, now);
    const auto pulseColour = alphaTimes (theme->getColour (0.85f), matchPulseAlpha (now));

    g.setColour (pulsing ? pulseColour : theme->getColour (0.3f));
    g.setFont (theme->getFont (11.0f));
    g.drawText (juce::String::fromUTF8 (driftMode ? "DRIFT \xe2\x96\xb3" : "MATCH \xe2\x96\xb3"), box,
                juce::Justification::centredLeft, false);

    if (std::isfinite (matchValue))
    {
        g.setColour (pulsing ? pulseColour : theme->getColour (0.7f));
        g.setFont (theme->getFont (14.0f));
        g.drawText (MeterText::matchFigure (matchValue), box, juce::Justification::centredRight, false);
    }

    // The button is drawn only while a commit is available. updateHover and mouseDown check the
    // same flag.
    if (trimCommitAvailable)
    {
        const auto button = trimButtonArea();
        g.setColour (theme->getColour (trimButtonHovered ? 0.85f : 0.3f));
        g.drawRoundedRectangle (button, 8.5f, 1.0f);
        g.setColour (theme->getColour (trimButtonHovered ? 0.85f : 0.7f));
        g.setFont (theme->getFont (10.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x86\x92 TRIM"), button, juce::Justification::centred, false);
    }
}

void LoudnessPanel::paintReset (juce::Graphics& g, int y, double now) const
{
    paintDashedRule (g, y);

    const juce::Rectangle<float> button ((float) getWidth() - 60.0f, (float) y + 3.3f, 56.0f, 15.4f);
    constexpr float corner = 7.7f;

    juce::Colour text;
    // While pressed, the button is filled and its text drawn in the background colour. Otherwise
    // an outline shows the flash or hover state.
    if (resetPressed)
    {
        g.setColour (theme->getColour (0.7f));
        g.fillRoundedRectangle (button, corner);
        text = theme->getBackground();
    }
    else
    {
        const bool flashing = inFuture (flashUntil[resetFlash], now);
        const float outline = flashing ? 0.85f : (resetHovered ? 0.7f : 0.3f);
        text = theme->getColour (flashing ? 0.85f : 0.3f);
        g.setColour (theme->getColour (outline));
        g.drawRoundedRectangle (button, corner, 1.0f);
    }

    g.setColour (text);
    g.setFont (theme->getFont (11.0f));
    g.drawText ("reset", button, juce::Justification::centred, false);
}

//==============================================================================
void LoudnessPanel::sendHelpText (int type)
{
    if (!onHoverText)
        return;

    // Over the commit button the button's own help text is sent. Everywhere else the row's help is
    // sent, depending on driftMode.
    if (type == matchRow && trimButtonHovered)
        onHoverText (trimButtonHelp);
    else
        onHoverText (helpTextFor (type, driftMode));
}

void LoudnessPanel::updateHover (juce::Point<float> position)
{
    const int type = rowAt (position.y, getRowLayout());
    // The button counts as hovered only inside the match row and only while a commit is available.
    const bool buttonHovered = type == matchRow && trimCommitAvailable && trimButtonArea().contains (position);
    const bool overReset = type == resetRow;

    const bool changed = type != hoveredRow || buttonHovered != trimButtonHovered;
    const bool resetChanged = overReset != resetHovered, buttonChanged = buttonHovered != trimButtonHovered;

    hoveredRow = type;
    trimButtonHovered = buttonHovered;
    resetHovered = overReset;

    // The cursor is set only when the row or the button hover changes, not on every move.
    if (changed)
        setMouseCursor (isClickable (type) || buttonHovered ? juce::MouseCursor::PointingHandCursor
                                                            : juce::MouseCursor::NormalCursor);

    // Only the reset and match rows show hover state, so a change of hovered row alone repaints
    // nothing.
    if (resetChanged)
        repaint (rowArea (resetRow));
    if (buttonChanged)
        repaint (rowArea (matchRow));
}

void LoudnessPanel::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
    sendHelpText (hoveredRow);
}

void LoudnessPanel::mouseEnter (const juce::MouseEvent& e)
{
    updateHover (e.position);
    sendHelpText (hoveredRow);
}

void LoudnessPanel::mouseExit (const juce::MouseEvent&)
{
    if (onHoverText)
        onHoverText ({});

    // The panel is repainted on exit only if some hover state was set.
    const bool anythingSet = hoveredRow != noRow || trimButtonHovered || resetHovered;
    hoveredRow = noRow;
    trimButtonHovered = false;
    resetHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (anythingSet)
        repaint();
}

void LoudnessPanel::mouseDown (const juce::MouseEvent& e)
{
    const int type = rowAt (e.position.y, getRowLayout());
    const double now = nowMs();

    if (type == matchRow)
    {
        // A click in the match row outside the commit button does nothing.
        if (trimCommitAvailable && trimButtonArea().contains (e.position) && onCommitTrim)
            onCommitTrim();
        return;
    }

    if (type == resetRow)
    {
        resetPressed = true;
        // The reset press starts a 150 ms flash, and the whole panel is repainted. mouseUp clears
        // the pressed look.
        flashUntil[resetFlash] = now + 150.0;
        repaint();

        if (onReset)
            onReset (ResetTarget::all);
        return;
    }

    if (type == referenceRow)
    {
        const auto box = referenceSwitchArea();
        if (foldDownAvailable && onMeterReferenceChanged && box.contains (e.position))
        {
            // The right half selects the fold-down. The callback fires only on an actual change,
            // and the local flag is set before it so the next paint already shows the new choice.
            const bool useFoldDown = e.position.x >= box.getCentreX();
            if (useFoldDown != foldDownActive)
            {
                foldDownActive = useFoldDown;
                onMeterReferenceChanged (useFoldDown);
            }
        }
        repaint();
        return;
    }

    if (!onReset)
        return;

    switch (type)
    {
        case grMaxRow:
            onReset (ResetTarget::grMax);
            break;
        case trimPeakRow:
            onReset (ResetTarget::trimPeak);
            break;
        case tpMaxRow:
            onReset (ResetTarget::tpMax);
            // Resetting TP MAX also stops the dot from blinking for good, because nothing in this
            // panel clears tpSteady again.
            tpSteady = true;
            break;
        case lufsIRow:
            onReset (ResetTarget::integrated);
            break;
        case lraRow:
            onReset (ResetTarget::lra);
            break;
        // LFE PEAK and TP OUT have no flash slot, since flashOf returns -1 for them. They
        // therefore return before the flash index below is used.
        case lfePeakRow:
            onReset (ResetTarget::lfePeak);
            repaint();
            return;
        case tpOutRow:
            onReset (ResetTarget::tpOut);
            repaint();
            return;
        default:
            return;
    }

    // Every case that reaches this line has a flash slot, so the index is valid. The flash lasts
    // 100 ms.
    flashUntil[(size_t) flashOf (type)] = now + 100.0;
    repaint();
}

void LoudnessPanel::mouseUp (const juce::MouseEvent&)
{
    // Only the reset button keeps a pressed look, so only that look is cleared here.
    if (resetPressed)
    {
        resetPressed = false;
        repaint();
    }
}

void LoudnessPanel::drawGainReductionIcon (juce::Graphics& g, juce::Rectangle<float> area, bool composure) const
{
    // true selects the composure icon used for GR SLOW, and false selects the grip icon used for
    // GR FAST.
    if (composure)
        KnobIcons::drawComposureIcon (g, area, *theme);
    else
        KnobIcons::drawGripIcon (g, area, *theme);
}
