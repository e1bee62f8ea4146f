#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

/** What the renderer tells the user: one result per file, the lines it prints for it, and the
    progress bar on stderr. */
namespace OlvexRender
{
/** The plug-in's own meter readings for one file, as left after its last block; the maxima are
    the largest readings seen after any block. -140 stands for nothing measured. */
struct LoudnessFigures
{
    float inputShortTermLufs = -140.0f, inputIntegratedLufs = -140.0f;
    float momentaryMaxLufs = -140.0f, shortTermMaxLufs = -140.0f, integratedLufs = -140.0f;
    float loudnessRangeLu = 0.0f;
    float truePeakDbtp = -140.0f, samplePeakDbfs = -140.0f, trimPeakDbfs = -140.0f;
    float plrDb = 0.0f, grMaxDb = 0.0f;
    bool onFoldDown = false;   // measured on the 5.1 fold-down of an immersive layout
};

struct FileResult
{
    juce::String inputName;   // the input as the user named it
    juce::File input, output;
    bool written = false;
    juce::String error;   // one line, set when the file was not written
    juce::StringArray notes;   // remarks that did not stop the file

    juce::String layoutName;
    bool channelsFromMask = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numSamples = 0;
    juce::String formatName, sampleFormat;   // of the output: "WAV", "24-bit"
    juce::String dither = "none";   // "tpdf" or "none", as written

    float inputPeakDb = -140.0f, outputPeakDb = -140.0f;
    juce::int64 clippedSamples = 0;
    std::optional<float> maxGainReductionDb;   // once the processor publishes it
    std::optional<LoudnessFigures> loudness;
    double wallSeconds = 0.0;

    double audioSeconds() const noexcept { return sampleRate > 0.0 ? (double) numSamples / sampleRate : 0.0; }
    double realtimeFactor() const noexcept { return wallSeconds > 0.0 ? audioSeconds() / wallSeconds : 0.0; }
};

/** "in.wav -> in.olvex.wav  [stereo, 48000 Hz, 24-bit WAV TPDF-dithered, 30.0 s]  peak -0.3 -> -1.0 dBFS  250x realtime" */
juce::String summaryLine (const FileResult& result);

/** The loudness figures as an indented table under the summary line. */
juce::String loudnessTable (const FileResult& result);

/** One JSON object per written file, in an array: "file", "input" {...}, "output" {...}. */
juce::String loudnessJson (const std::vector<const FileResult*>& results);

/** "olvex-render: error: SUBJECT: MESSAGE" (no subject: "olvex-render: error: MESSAGE"). */
juce::String errorLine (const juce::String& subject, const juce::String& message);

/** "olvex-render: note: SUBJECT: MESSAGE" */
juce::String noteLine (const juce::String& subject, const juce::String& message);

/** A path as short as it can be said: relative when below the working directory. */
juce::String displayPath (const juce::File& file);

/** One self-overwriting line on a terminal; draws nothing when disabled. */
class ProgressLine
{
public:
    ProgressLine (std::ostream& stream, bool enabled) :
        out (stream),
        isEnabled (enabled)
    {
    }
    ~ProgressLine() { clear(); }

    void update (double fraction, int filesDone, int filesTotal);
    void clear();

private:
    std::ostream& out;
    bool isEnabled;
    size_t drawnLength = 0;
    std::string lastText;
};
}   // namespace OlvexRender
