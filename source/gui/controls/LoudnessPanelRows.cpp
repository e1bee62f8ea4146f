#include "LoudnessPanel.h"

// Where each row of the loudness panel sits for a layout, which row a y falls in, and the rows'
// help texts.

namespace
{
constexpr int baseY[] = { 0, 22, 46, 68, 90, 116, 138, 160, 184 };   // PEAK OUT ... LUFS-I

constexpr int h = LoudnessPanel::rowHeight;

int lufsIY (LoudnessPanel::RowLayout l) noexcept
{
    return baseY[LoudnessPanel::lufsIRow] + (l.hasLfe ? h : 0) - (l.isStereo ? 0 : h);
}

int foldDownRows (LoudnessPanel::RowLayout l) noexcept
{
    return (l.foldDownActive ? 1 : 0) + (l.foldDownAvailable ? 1 : 0);
}

/** Below LUFS-I the rows stack: TP OUT and REF when shown, MATCH, LUFS-S, LUFS-M, LRA, PLR, then
    the reset row after a 4 px gap for its rule. They are a row height apart, except when both
    fold-down rows show on a layout that keeps every row above LUFS-I (an LFE row and no CORR
    row, as 7.1.4 has): 22 px would then take the reset row 7 px past the foot of the panel, so
    the stack closes up to the spacing that fits, 21 px. */
int stackPitch (LoudnessPanel::RowLayout l) noexcept
{
    const int stackSteps = foldDownRows (l) + 6;   // LUFS-I down to the reset row
    const int room = LoudnessPanel::designHeight - lufsIY (l) - 4 - h;
    return juce::jmin (h, room / stackSteps);
}
}   // namespace

int LoudnessPanel::rowY (int type, RowLayout l) noexcept
{
    const int lfeShift = l.hasLfe ? h : 0;
    const int monoShift = l.isStereo ? 0 : -h;
    const int pitch = stackPitch (l);
    const int extraRows = foldDownRows (l);

    switch (type)
    {
        case peakOutRow:
            return 0;
        case correlationRow:
            return l.isStereo ? h : -1;
        case lfePeakRow:
            return l.hasLfe ? h : -1;
        case tpOutRow:
            return l.foldDownActive ? lufsIY (l) + pitch : -1;
        case referenceRow:
            return l.foldDownAvailable ? lufsIY (l) + pitch * (l.foldDownActive ? 2 : 1) : -1;
        case resetRow:
            return lufsIY (l) + pitch * (extraRows + 6) + 4;
        default:
            break;
    }

    if (type < grSlowRow || type > plrRow)
        return -1;

    if (type <= lufsIRow)
        return baseY[type] + lfeShift + monoShift;

    return lufsIY (l) + pitch * (extraRows + 1 + type - matchRow);
}

int LoudnessPanel::rowAt (float y, RowLayout l) noexcept
{
    if (! (y >= 0.0f))
        return noRow;
    if (y < (float) h)
        return peakOutRow;
    if (y < (float) (2 * h) && l.hasLfe)
        return lfePeakRow;

    for (int type : { tpOutRow, referenceRow })
    {
        const int top = rowY (type, l);
        if (top >= 0 && y >= (float) top && y < (float) (top + stackPitch (l)))
            return type;
    }

    // A row's band reaches down to the next visible row (the last one, reset, is one row high).
    int found = noRow;
    for (int type = correlationRow; type <= resetRow; ++type)
    {
        const int top = rowY (type, l);
        if (top < 0)
            continue;

        if (y < (float) top)
            break;

        found = type;
    }

    if (found == resetRow && y >= (float) (rowY (resetRow, l) + h))
        return noRow;

    return found;
}

bool LoudnessPanel::isClickable (int type) noexcept
{
    switch (type)
    {
        case grMaxRow:
        case trimPeakRow:
        case tpMaxRow:
        case lufsIRow:
        case lraRow:
        case resetRow:
        case lfePeakRow:
        case tpOutRow:
        case referenceRow:
            return true;
        default:
            return false;
    }
}

juce::String LoudnessPanel::helpTextFor (int type, bool driftMode)
{
    const char* text = "";

    switch (type)
    {
        case peakOutRow:
            text = "Sample peak at the engine output";
            break;
        case correlationRow:
            text = "Stereo correlation \xe2\x80\x94 +1.0 mono, 0 decorrelated, \xe2\x88\x92"
                   "1.0 out of phase";
            break;
        case lfePeakRow:
            text = "LFE channel sample peak. LFE bypasses the skyhook and is not stabilised; this is for monitoring only. Click row to reset.";
            break;
        case grSlowRow:
            text = "Sustained gain reduction \xe2\x80\x94 addressable with Composure";
            break;
        case grFastRow:
            text = "Peak-catching gain reduction \xe2\x80\x94 addressable with Grip";
            break;
        case grMaxRow:
            text = "Peak gain reduction since last reset (click to reset)";
            break;
        case trimRow:
            text = "Final output trim \xe2\x80\x94 use available headroom or pull down for delivery";
            break;
        case trimPeakRow:
            text = "Sample peak after TRIM at the plugin output. Positive values mean the file is above 0 dBFS.";
            break;
        case tpMaxRow:
            text = "Inter-sample peak (true-peak) at the plugin output. Dot flashes if signal exceeds 0 dBFS. Click row to reset.";
            break;
        case lufsIRow:
            text = "Integrated loudness \xe2\x80\x94 the headline number";
            break;
        case tpOutRow:
            text = "True-peak max-hold at plugin output, post-TRIM. Click to reset";
            break;
        case referenceRow:
            text = "Measurement reference for LUFS and TP: current layout or 5.1 folddown for Atmos delivery";
            break;
        case matchRow:
            text = driftMode ? "How far the held match has drifted since press, short-term. Re-press to re-capture."
                             : "Input minus output, integrated: negative when Olvex is adding loudness. What MATCH captures if you press now.";
            break;
        case lufsSRow:
            text = "Short-term loudness \xe2\x80\x94 3 second window";
            break;
        case lufsMRow:
            text = "Momentary loudness \xe2\x80\x94 400 ms window";
            break;
        case lraRow:
            text = "Loudness range \xe2\x80\x94 long-term dynamic spread";
            break;
        case plrRow:
            text = "Peak-to-loudness ratio \xe2\x80\x94 a measure of dynamics";
            break;
        case resetRow:
            text = "Reset all time-integrated readouts (input peaks, LUFS, LRA, TP MAX, GR MAX, TRIM PEAK)";
            break;
        default:
            break;
    }

    return juce::String::fromUTF8 (text);
}
