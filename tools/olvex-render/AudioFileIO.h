#pragma once

#include "TemporarySibling.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

struct sf_private_tag;   // libsndfile's SNDFILE

/** Reading the renderer's inputs (WAV, RF64, AIFF and FLAC, through libsndfile once their headers
    are checked) and writing its outputs (WAV, AIFF and FLAC, through JUCE's writers), with the WAV
    channel mask carried across, and every output written to a temporary file that replaces the
    target only once it is complete and on the disk. */
namespace AudioFileIO
{
/** WAV, AIFF and FLAC, the formats the renderer writes. */
void registerFormats (juce::AudioFormatManager& manager);

struct InputInfo
{
    juce::File file;
    juce::String formatName;   // "WAV" (also for RF64), "AIFF", "FLAC"
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 numSamples = 0;
    int bits = 0;   // of the words read: 16 for 12-bit samples
    bool isFloat = false;
    std::optional<juce::uint32> channelMask;   // present for WAVE_FORMAT_EXTENSIBLE files
};

/** Reads an input block by block through libsndfile, after its header has passed HeaderCheck.
    Only regular files are opened (a FIFO or device is refused before it is opened for reading),
    memory stays that of one block, and every read error, or a file that ends before its header
    said, is reported rather than read as silence. */
class InputReader
{
public:
    ~InputReader();

    /** Opens the file and fills info, or returns null and sets error to a one-line reason. */
    static std::unique_ptr<InputReader> open (const juce::File& file, InputInfo& info, juce::String& error);

    /** Reads the next numFrames frames, channel by channel in the file's order. Returns an error
        text or "". */
    juce::String read (float* const* channels, int numFrames);

private:
    InputReader() = default;

    sf_private_tag* file = nullptr;
    int numChannels = 0;
    juce::int64 position = 0, length = 0;
    std::vector<float> interleaved;
};

/** Reads the header of an input; returns an error text or an empty string. */
juce::String probe (const juce::File& file, InputInfo& info);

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
    juce::AudioChannelSet wavLayout;   // the speakers a WAV output declares (discrete: no mask)
    juce::StringArray notes;   // where the output cannot match the input exactly
};

/** Picks the output's format (from its extension), sample format and channel declaration.
    requestedBits is 0 (as the input), 16, 24 or 32 (float). Returns an error text or "". */
juce::String chooseOutputFormat (juce::AudioFormatManager& manager, const InputInfo& input,
                                 const juce::File& output, int requestedBits, OutputFormat& result);

/** Writes an audio file through a TemporarySibling: the target (a path already checked with
    PathSafety) is replaced only by a successful commit(), and nothing is left when it is not reached. */
class AtomicWriter
{
public:
    AtomicWriter();
    ~AtomicWriter();

    /** Returns an error text or "". maxBlockSize bounds the samples of one write() call. */
    juce::String open (const juce::File& target, const OutputFormat& format, double sampleRate,
                       int numChannels, int maxBlockSize);

    /** TPDF dither (two uniform values of one step each, summed) before integer formats are
        rounded. Stretches of digital silence in a channel stay silent. Off unless set. */
    void setDither (bool shouldDither) noexcept { dither = shouldDither; }

    /** Writes numSamples of every channel; integer formats are rounded to the nearest step of
        their bit depth (dithered when set) and clipped to full scale. Returns false on a write error. */
    bool write (const float* const* channels, int numSamples);

    /** Samples that were clipped to fit an integer format. */
    juce::int64 getNumClippedSamples() const noexcept { return clippedSamples; }

    /** Finishes the file and moves it onto the target. Returns an error text or "". */
    juce::String commit();

    /** The reason the last write() failed. */
    juce::String describeWriteFailure() const;

private:
    std::unique_ptr<TemporarySibling> temp;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> scratch;
    std::vector<const int*> scratchPointers;
    int bits = 0;
    bool isFloat = false;
    bool dither = false;
    juce::uint64 noiseState = 0x9e3779b97f4a7c15ull;   // fixed seed: the same render gives the same file
    juce::int64 clippedSamples = 0;
};

/** Writes bytes through a TemporarySibling, like AtomicWriter. Returns an error text or "". */
juce::String writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data);
}   // namespace AudioFileIO
