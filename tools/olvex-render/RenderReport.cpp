/*
 * Formats what the renderer tells the user: the summary line of a FileResult, the loudness table
 * under it, the JSON report, error and note lines, and the progress bar. Readings at or below -140
 * dB are printed as "-inf", the same -140 that LoudnessFigures uses for nothing measured.
 * ProgressLine redraws a single terminal line with carriage returns and remembers how much it
 * drew, so clear() can blank exactly that width.
 */
#include "RenderReport.h"

#include <cmath>

namespace OlvexRender
{
namespace
{
    juce::String decibels (float db)
    {
        // -140 or lower prints as "-inf"; anything else gets one decimal, so -0.347 shows as
        // "-0.3".
        return db <= -140.0f ? juce::String ("-inf") : juce::String (db, 1);
    }
}   // namespace

juce::String displayPath (const juce::File& file)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A file at or outside the working directory keeps its full path; only one below it is
    // shortened.
    return file.isAChildOf (cwd) ? file.getRelativePathFrom (cwd) : file.getFullPathName();
}

juce::String summaryLine (const FileResult& r)
{
    juce::String line;
    line << r.inputName << " -> " << displayPath (r.output)
         << "  [" << r.layoutName << (r.channelsFromMask && r.numChannels > 2 ? " by mask" : "")
         << ", " << juce::String (juce::roundToInt (r.sampleRate)) << " Hz, "
         << r.sampleFormat << " " << r.formatName << (r.dither == "tpdf" ? " TPDF-dithered" : "") << ", "
         << juce::String (r.audioSeconds(), 1) << " s]"
         << "  peak " << decibels (r.inputPeakDb) << " -> " << decibels (r.outputPeakDb) << " dBFS";

    // The gain-reduction figure is left out until the processor has published one.
    if (r.maxGainReductionDb.has_value())
        line << "  GR max " << juce::String (*r.maxGainReductionDb, 1) << " dB";

    if (r.clippedSamples > 0)
        line << "  CLIPPED " << juce::String (r.clippedSamples) << " samples";

    // The factor is rounded to a whole number, and it is 0 when no wall time was recorded.
    line << "  " << juce::String (juce::roundToInt (r.realtimeFactor())) << "x realtime";
    return line;
}

juce::String loudnessTable (const FileResult& r)
{
    if (! r.loudness.has_value())
        return {};

    const auto& l = *r.loudness;
    auto row = [] (const char* name, float value, const char* unit)
    {
        // Names are padded to 24 characters and values right-aligned in 7, so the units line up in
        // a column.
        return "    " + juce::String (name).paddedRight (' ', 24) + decibels (value).paddedLeft (' ', 7) + " " + unit + "\n";
    };

    juce::String text;
    text << "  loudness" << (l.onFoldDown ? " (on the 5.1 fold-down)" : "") << "\n"
         << row ("input short-term", l.inputShortTermLufs, "LUFS")
         << row ("input integrated", l.inputIntegratedLufs, "LUFS")
         << row ("output momentary max", l.momentaryMaxLufs, "LUFS")
         << row ("output short-term max", l.shortTermMaxLufs, "LUFS")
         << row ("output integrated", l.integratedLufs, "LUFS")
         << row ("loudness range", l.loudnessRangeLu, "LU")
         << row ("true peak max", l.truePeakDbtp, "dBTP")
         << row ("sample peak", l.samplePeakDbfs, "dBFS")
         << row ("TRIM peak", l.trimPeakDbfs, "dBFS")
         << row ("PLR", l.plrDb, "dB")
         << row ("GR max", l.grMaxDb, "dB");
    // The last newline is trimmed, leaving the spacing after the table to the caller.
    return text.trimEnd();
}

juce::String loudnessJson (const std::vector<const FileResult*>& results)
{
    // Numbers keep the meters' float precision; -140 stands for nothing measured.
    auto number = [] (float v)
    { return juce::var (juce::jlimit (-140.0, 1.0e6, (double) v)); };

    juce::Array<juce::var> files;
    for (const auto* r : results)
    {
        // Null results and results without loudness are skipped, so the array can be shorter than
        // the input vector.
        if (r == nullptr || ! r->loudness.has_value())
            continue;

        const auto& l = *r->loudness;
        auto input = std::make_unique<juce::DynamicObject>();
        input->setProperty ("short_term_lufs", number (l.inputShortTermLufs));
        input->setProperty ("integrated_lufs", number (l.inputIntegratedLufs));

        auto output = std::make_unique<juce::DynamicObject>();
        output->setProperty ("momentary_max_lufs", number (l.momentaryMaxLufs));
        output->setProperty ("short_term_max_lufs", number (l.shortTermMaxLufs));
        output->setProperty ("integrated_lufs", number (l.integratedLufs));
        output->setProperty ("loudness_range_lu", number (l.loudnessRangeLu));
        output->setProperty ("true_peak_dbtp", number (l.truePeakDbtp));
        output->setProperty ("sample_peak_dbfs", number (l.samplePeakDbfs));
        output->setProperty ("trim_peak_dbfs", number (l.trimPeakDbfs));
        output->setProperty ("plr_db", number (l.plrDb));
        output->setProperty ("gr_max_db", number (l.grMaxDb));

        auto file = std::make_unique<juce::DynamicObject>();
        file->setProperty ("file", r->output.getFullPathName());
        file->setProperty ("dither", r->dither);
        // The released DynamicObject is reference-counted and from here on owned by the var.
        file->setProperty ("input", juce::var (input.release()));
        file->setProperty ("output", juce::var (output.release()));
        files.add (juce::var (file.release()));
    }

    // false spreads the JSON over several lines; 4 caps the decimal places written for each
    // number.
    return juce::JSON::toString (juce::var (files), false, 4);
}

juce::String errorLine (const juce::String& subject, const juce::String& message)
{
    return "olvex-render: error: " + (subject.isEmpty() ? juce::String() : subject + ": ") + message;
}

juce::String noteLine (const juce::String& subject, const juce::String& message)
{
    return "olvex-render: note: " + (subject.isEmpty() ? juce::String() : subject + ": ") + message;
}

void ProgressLine::update (double fraction, int filesDone, int filesTotal)
{
    if (! isEnabled)
        return;

    constexpr int width = 30;
    fraction = juce::jlimit (0.0, 1.0, fraction);
    // Example: with 30 cells, a fraction of 0.5 fills 15 with '#' and 15 with '.' and shows "
    // 50%".
    const int filled = (int) std::floor (fraction * width);

    std::string text = "\r[";
    text.append ((size_t) filled, '#');
    text.append ((size_t) (width - filled), '.');
    text += "] " + juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3).toStdString() + "%";
    // The file count is shown only when there are several files.
    if (filesTotal > 1)
        text += "  " + std::to_string (filesDone) + "/" + std::to_string (filesTotal) + " files";

    // An unchanged line is not written again, which keeps frequent updates from flooding the
    // terminal.
    if (text == lastText)
        return;

    out << text << std::flush;
    // The leading '\r' takes up no column, so it is left out of the width to blank.
    drawnLength = text.size() - 1;
    lastText = text;
}

void ProgressLine::clear()
{
    if (! isEnabled || drawnLength == 0)
        return;

    // The drawn width is overwritten with spaces and the cursor is returned, so the next output
    // starts at column 0 on a blank line.
    out << '\r' << std::string (drawnLength, ' ') << '\r' << std::flush;
    drawnLength = 0;
    // lastText is emptied so that the next update draws even if its text matches the last one.
    lastText.clear();
}
}   // namespace OlvexRender
