#include "RenderReport.h"

#include <cmath>

namespace OlvexRender
{
namespace
{
    juce::String decibels (float db)
    {
        return db <= -140.0f ? juce::String ("-inf") : juce::String (db, 1);
    }
} // namespace

juce::String displayPath (const juce::File& file)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return file.isAChildOf (cwd) ? file.getRelativePathFrom (cwd) : file.getFullPathName();
}

juce::String summaryLine (const FileResult& r)
{
    juce::String line;
    line << r.inputName << " -> " << displayPath (r.output)
         << "  [" << r.layoutName << (r.channelsFromMask && r.numChannels > 2 ? " by mask" : "")
         << ", " << juce::String (juce::roundToInt (r.sampleRate)) << " Hz, "
         << r.sampleFormat << " " << r.formatName << ", " << juce::String (r.audioSeconds(), 1) << " s]"
         << "  peak " << decibels (r.inputPeakDb) << " -> " << decibels (r.outputPeakDb) << " dBFS";

    if (r.maxGainReductionDb.has_value())
        line << "  GR max " << juce::String (*r.maxGainReductionDb, 1) << " dB";

    if (r.clippedSamples > 0)
        line << "  CLIPPED " << juce::String (r.clippedSamples) << " samples";

    line << "  " << juce::String (juce::roundToInt (r.realtimeFactor())) << "x realtime";
    return line;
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
    const int filled = (int) std::floor (fraction * width);

    std::string text = "\r[";
    text.append ((size_t) filled, '#');
    text.append ((size_t) (width - filled), '.');
    text += "] " + juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3).toStdString() + "%";
    if (filesTotal > 1)
        text += "  " + std::to_string (filesDone) + "/" + std::to_string (filesTotal) + " files";

    if (text == lastText)
        return;

    out << text << std::flush;
    drawnLength = text.size() - 1;
    lastText = text;
}

void ProgressLine::clear()
{
    if (! isEnabled || drawnLength == 0)
        return;

    out << '\r' << std::string (drawnLength, ' ') << '\r' << std::flush;
    drawnLength = 0;
    lastText.clear();
}
} // namespace OlvexRender
