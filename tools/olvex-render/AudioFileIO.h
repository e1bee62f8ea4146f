#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

/** Reading the renderer's inputs and writing its outputs: WAV, AIFF and FLAC, with the WAV channel
    mask carried across, and every output written to a temporary file that replaces the target only
    once it is complete. */
namespace AudioFileIO
{
/** WAV, AIFF and FLAC, the formats the renderer reads and writes. */
void registerFormats (juce::AudioFormatManager& manager);

struct InputInfo
{
    juce::File file;
    juce::String formatName; // "WAV", "AIFF", "FLAC"
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numSamples = 0;
    int bits = 0;
    bool isFloat = false;
    std::optional<juce::uint32> channelMask; // present for WAVE_FORMAT_EXTENSIBLE files
};

/** Opens a reader, or returns null and sets error to a one-line reason. */
std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& manager, const juce::File& file,
                                                     juce::String& error);

/** Reads the header of an input; returns an error text or an empty string. */
juce::String probe (juce::AudioFormatManager& manager, const juce::File& file, InputInfo& info);

/** "WAV", "AIFF" or "FLAC" for a format object. */
juce::String shortFormatName (const juce::AudioFormat& format);

/** "16-bit", "24-bit", "32-bit float", "32-bit integer". */
juce::String sampleFormatName (int bits, bool isFloat);

struct OutputFormat
{
    juce::AudioFormat* format = nullptr;
    juce::String formatName;
    int bits = 0;
    bool isFloat = false;
    juce::AudioChannelSet wavLayout; // the speakers a WAV output declares (discrete: no mask)
    juce::StringArray notes;         // where the output cannot match the input exactly
};

/** Picks the output's format (from its extension), sample format and channel declaration.
    requestedBits is 0 (as the input), 16, 24 or 32 (float). Returns an error text or "". */
juce::String chooseOutputFormat (juce::AudioFormatManager& manager, const InputInfo& input,
                                 const juce::File& output, int requestedBits, OutputFormat& result);

/** Writes an audio file through a temporary file in the target's directory: the target is
    replaced only by commit(), and the temporary file is removed whenever commit() is not reached. */
class AtomicWriter
{
public:
    AtomicWriter() = default;
    ~AtomicWriter();

    /** Returns an error text or "". maxBlockSize bounds the samples of one write() call. */
    juce::String open (const juce::File& target, const OutputFormat& format, double sampleRate,
                       int numChannels, int maxBlockSize);

    /** Writes numSamples of every channel; integer formats are rounded to the nearest step of
        their bit depth and clipped to full scale. Returns false on a write error. */
    bool write (const float* const* channels, int numSamples);

    /** Samples that were clipped to fit an integer format. */
    juce::int64 getNumClippedSamples() const noexcept { return clippedSamples; }

    /** Finishes the file and moves it onto the target. Returns an error text or "". */
    juce::String commit();

private:
    std::unique_ptr<juce::TemporaryFile> temp;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> scratch;
    std::vector<const int*> scratchPointers;
    int bits = 0;
    bool isFloat = false;
    juce::int64 clippedSamples = 0;
};

/** Writes bytes through a temporary file, like AtomicWriter. Returns an error text or "". */
juce::String writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data);

/** A short reason for a file that cannot be created in its directory. */
juce::String describeUnwritable (const juce::File& target);
} // namespace AudioFileIO
