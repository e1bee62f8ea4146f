// The offline renderer: its refusals, sample alignment and exactness, channel placement by speaker,
// parallel files, presets, and the built tool itself on the demo programme.
#include <gtest/gtest.h>

#include "AudioFileIO.h"
#include "ToolRun.h"
#include "ChannelMapping.h"
#include "FileRenderer.h"
#include "RenderTool.h"

#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"

#include "support/LoudProgramme.h"

#include <ebur128.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>

using Set = juce::AudioChannelSet;

namespace
{
// Counts newline characters; each refusal is expected to be exactly one terminated line.
int countLines (const std::string& text)
{
    return (int) std::count (text.begin(), text.end(), '\n');
}

/** The lines that stand at the left margin: one summary per file (its loudness table is indented). */
int countSummaryLines (const std::string& text)
{
    int count = 0;
    std::istringstream lines (text);
    // The first character tells a summary line from a loudness table line: table lines start with
    // a space, and empty lines are skipped.
    for (std::string line; std::getline (lines, line);)
        if (! line.empty() && line[0] != ' ')
            ++count;
    return count;
}

/** Writes a test input through JUCE's own writers; layout only matters for WAV (its channel mask). */
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits,
                 const Set& wavLayout = {})
{
    // Picks the writer by file extension from the formats the renderer itself registers.
    juce::AudioFormatManager formats;
    AudioFileIO::registerFormats (formats);
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);

    // Deleted first, because an output stream on an existing file would write after its old
    // contents.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);

    const bool isWav = AudioFileIO::shortFormatName (*format) == "WAV";
    // A layout whose channel count differs from the audio, including the empty default, falls back
    // to discrete channels.
    const auto layout = wavLayout.size() == audio.getNumChannels() ? wavLayout : Set::discreteChannels (audio.getNumChannels());
    // Only WAV gets the writer that takes a channel set, so only WAV files carry a speaker mask;
    // the other formats get a bare channel count.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        isWav ? format->createWriterFor (stream.get(), rate, layout, bits, {}, 0)
              : format->createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer now owns the stream. Releasing only after the writer exists means a failed
    // creation still lets the unique_ptr free the stream.
    stream.release();
    // The file is finished when the writer is destroyed at the end of this function.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// What a test learns from an audio file: float samples for every format, raw integers for integer
// formats, and the header facts the tool must preserve.
struct FileContents
{
    juce::AudioBuffer<float> audio;
    std::vector<std::vector<int>> ints;   // the raw left-aligned samples of integer formats
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
    // formatName is the first word of the reader's format name, for example "WAV". channelMask is
    // empty when the file has no mask.
    juce::String formatName, channelMask;
};

// Returns default contents (rate 0, no channels) when no registered format can read the file, so
// later size checks fail instead of crashing.
FileContents readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    AudioFileIO::registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    FileContents c;
    if (reader == nullptr)
        return c;

    // The length is narrowed to int; the test files are all far shorter than that limit.
    const int n = (int) reader->lengthInSamples;
    const int channels = (int) reader->numChannels;
    c.rate = reader->sampleRate;
    c.bits = (int) reader->bitsPerSample;
    c.isFloat = reader->usesFloatingPointData;
    c.formatName = reader->getFormatName().upToFirstOccurrenceOf (" ", false, false);
    c.channelMask = reader->metadataValues.getValue ("ChannelMask", {});
    c.audio.setSize (channels, n);
    reader->read (c.audio.getArrayOfWritePointers(), channels, 0, n);

    // Integer formats are read a second time without conversion to float, so bit-exact checks
    // compare stored values and not rounded floats.
    if (! c.isFloat)
    {
        // Allocates one zeroed vector per channel; the reader needs an array of write pointers
        // into them.
        c.ints.assign ((size_t) channels, std::vector<int> ((size_t) n));
        std::vector<int*> p;
        for (auto& v : c.ints)
            p.push_back (v.data());
        reader->read (p.data(), channels, 0, n, false);
    }
    return c;
}

/** Seeded noise over the whole scale (half the samples above half scale) plus a sine. */
juce::AudioBuffer<float> testSignal (int channels, int samples, float peak, unsigned seed)
{
    // A fixed seed makes each test signal identical on every run; different seeds give different
    // files.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, peak * (0.5f * noise (rng) + 0.5f * (float) std::sin (0.0571 * i + ch)));
    return b;
}

/** The lag (output behind input, in samples) at which the two signals correlate best. */
int bestLag (const float* in, const float* out, int n, int maxLag, double& correlation)
{
    int best = 0;
    correlation = -2.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double xy = 0, xx = 0, yy = 0;
        // Sums only over maxLag..n-maxLag, so out[i + lag] stays inside the buffer for every lag;
        // n must exceed 2·maxLag.
        for (int i = maxLag; i < n - maxLag; ++i)
        {
            const double x = in[i], y = out[i + lag];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // The tiny constant avoids a division by zero on silence, where the correlation then comes
        // out as 0.
        const double c = xy / std::sqrt (xx * yy + 1e-30);
        // Strictly greater, so on a tie the lower lag scanned first is kept. The starting value of
        // -2 lies below any real correlation, so the first lag always sets it.
        if (c > correlation)
        {
            correlation = c;
            best = lag;
        }
    }
    return best;
}

// Lists the visible files and folders, then adds hidden files in a second pass. A hidden temporary
// file left by a failed write therefore shows up too; hidden folders do not.
std::set<juce::String> listDirectory (const juce::File& dir)
{
    std::set<juce::String> names;
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        names.insert (entry.getFile().getFileName());
    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, ".*", juce::File::findFiles))
        names.insert (entry.getFile().getFileName());
    return names;
}

class RenderTool : public ::testing::Test
{
protected:
    // Each case gets a fresh folder named after a random 64-bit number; the existence check guards
    // against reusing a folder from another run.
    void SetUp() override
    {
        // CTest runs the cases as parallel processes: each gets a directory of its own.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("olvex-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_FALSE (dir.exists());
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::String path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName(); }

    juce::File dir;
};
}   // namespace

//==============================================================================
TEST_F (RenderTool, EveryRefusalIsOneLineWithNonZeroExitAndLeavesNoFile)
{
    writeAudio (dir.getChildFile ("good.wav"), testSignal (2, 4800, 0.5f, 1), 48000.0, 24);
    writeAudio (dir.getChildFile ("five.wav"), testSignal (5, 4800, 0.5f, 2), 48000.0, 16);
    dir.getChildFile ("junk.wav").replaceWithText ("this is not audio");
    dir.getChildFile ("plainfile").replaceWithText ("x");
    // Snapshot taken after the inputs are written. Every refusal must leave the folder exactly
    // like this, with no output, partial file or hidden temporary file.
    const auto before = listDirectory (dir);
    const auto good = path ("good.wav");

    struct Case
    {
        const char* what;
        juce::StringArray args;
        const char* expected;
    };
    // Beyond bad files and options, the number cases show the parser takes plain decimals only:
    // hex, exponent and inf are refused. An empty value is quoted as "" in the message. 12.06
    // still lies out of range after snapping.
    const Case cases[] = {
        { "missing input", { path ("nope.wav") }, "no such file" },
        { "unreadable input", { path ("junk.wav") }, "not a readable WAV, RF64, AIFF or FLAC file" },
        { "input is a directory", { dir.getFullPathName() }, "is a directory" },
        { "channel count", { path ("five.wav") }, "unsupported channel count 5" },
        { "output is the input", { good, "-o", good }, "is an input file" },
        { "unknown parameter", { "--loudness", "3", good }, "unknown option --loudness" },
        { "value out of range", { "--gain", "20", good }, "Gain takes -12 to 12 dB" },
        { "value below range", { "--ceiling", "-30", good }, "Ceiling takes -24 to 0 dB" },
        { "value not a number", { "--grip", "lots", good }, "not a number" },
        { "value missing", { good, "--trim" }, "--trim needs a value" },
        { "unwritable output", { good, "-o", path ("plainfile") + "/x.wav" }, "is not a directory" },
        { "output directory gone", { good, "-o", path ("gone") + "/x.wav" }, "does not exist" },
        { "layout clash", { "--layout", "5.1", good }, "layout 5.1 has 6 channels, the file has 2" },
        { "unknown layout", { "--layout", "6.1", good }, "unknown layout" },
        { "bits the format lacks", { "--bits", "32f", "-o", path ("x.flac"), good }, "FLAC output holds 16 or 24 bits" },
        { "unknown output format", { good, "-o", path ("x.mp3") }, "cannot tell the output format" },
        { "-o with two inputs", { good, good, "-o", path ("x.wav") }, "use --out-dir" },
        { "preset is not a state", { "--preset", path ("junk.wav"), good }, "not a T73 Olvex preset" },
        { "bad block size", { "--block", "0", good }, "--block 0" },
        { "hex number", { "--gain", "0x3", good }, "--gain 0x3: not a number" },
        { "exponent", { "--ceiling", "-1e0", good }, "--ceiling -1e0: not a number" },
        { "infinity", { "--trim", "inf", good }, "--trim inf: not a number" },
        { "hex block size", { "--block", "0x40", good }, "--block 0x40" },
        { "empty value", { "--gain", "", good }, "--gain \"\": not a number" },
        { "empty input argument", { "", good }, "an empty argument" },
        { "off the grid and out of range", { "--gain", "12.06", good }, "Gain takes -12 to 12 dB" },
        { "unknown dither", { "--dither", "rpdf", good }, "--dither rpdf: one of tpdf, none" },
        { "preset is a directory", { "--preset", dir.getFullPathName(), good }, "is a directory, not a preset file" },
    };

    for (const auto& c : cases)
    {
        const auto r = runTool (c.args);
        EXPECT_NE (r.status, 0) << c.what;
        EXPECT_EQ (countLines (r.err), 1) << c.what << ": " << r.err;
        EXPECT_NE (r.err.find (c.expected), std::string::npos) << c.what << ": " << r.err;
        // Every message carries the tool's error prefix, and nothing is written to stdout.
        EXPECT_NE (r.err.find ("olvex-render: error: "), std::string::npos) << c.what;
        EXPECT_EQ (r.out, "") << c.what;
        EXPECT_EQ (listDirectory (dir), before) << c.what << ": a file was left behind";
    }
}

// 12.04 lies above the 12 dB top of Gain but snaps to 12 and is accepted; -0.96 snaps to -1 and
// 33.33 to 33.3. With no input file the run only saves the preset, which holds the snapped values.
TEST_F (RenderTool, ValuesOffTheGridAreSnappedBeforeTheirRangeIsChecked)
{
    const auto r = runTool ({ "--gain", "12.04", "--ceiling", "-0.96", "--grip", "33.33", "--save-preset", path ("p.T73Preset") });
    ASSERT_EQ (r.status, 0) << r.err;

    juce::MemoryBlock chunk;
    dir.getChildFile ("p.T73Preset").loadFileAsData (chunk);
    PluginProcessor p;
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    auto value = [&] (const char* id)
    {
        // convertFrom0to1 turns the stored normalised value back into the parameter's own units.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameterTree().getParameter (id));
        return param->convertFrom0to1 (param->getValue());
    };
    EXPECT_NEAR (value (ParameterIds::gain), 12.0f, 1.0e-4f);
    EXPECT_NEAR (value (ParameterIds::ceiling), -1.0f, 1.0e-4f);
    EXPECT_NEAR (value (ParameterIds::grip), 33.3f, 1.0e-4f);
}

// A missing file among the inputs gives status 1, unlike the status 2 of option errors. The good
// file is still rendered to its default name a.olvex.wav with one summary line, and the error
// takes one line.
TEST_F (RenderTool, OneBadFileDoesNotStopTheOthersButFailsTheRun)
{
    writeAudio (dir.getChildFile ("a.wav"), testSignal (2, 4800, 0.5f, 3), 48000.0, 16);
    const auto r = runTool ({ path ("a.wav"), path ("missing.wav") });
    EXPECT_EQ (r.status, 1);
    EXPECT_TRUE (dir.getChildFile ("a.olvex.wav").existsAsFile());
    EXPECT_EQ (countSummaryLines (r.out), 1);
    EXPECT_EQ (countLines (r.err), 1);
}

//==============================================================================
TEST_F (RenderTool, OutputLinesUpWithTheInputUnlessTheLatencyIsKept)
{
    // Two channels, each a sine at its own frequency plus light noise, half a second at 48 kHz.
    const int n = 24000;
    juce::AudioBuffer<float> in (2, n);
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.01f);   // breaks the sine's periodicity for the lag search
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            in.setSample (ch, i, 0.1f * (float) std::sin (0.0576 * i * (ch + 1)) + noise (rng));
    writeAudio (dir.getChildFile ("in.wav"), in, 48000.0, 24);

    // An odd block size, so blocks and the 3-sample delay never line up.
    auto compensated = runTool ({ path ("in.wav"), "--block", "100", "-o", path ("aligned.wav") });
    auto kept = runTool ({ path ("in.wav"), "--block", "100", "--keep-latency", "-o", path ("delayed.wav") });
    ASSERT_EQ (compensated.status, 0) << compensated.err;
    ASSERT_EQ (kept.status, 0) << kept.err;

    const auto source = readAudio (dir.getChildFile ("in.wav"));
    // Both outputs keep the input's length, rate and 24-bit WAV format; only the content's lag
    // differs, 0 versus 3.
    for (auto [name, expectedLag] : { std::pair { "aligned.wav", 0 }, std::pair { "delayed.wav", 3 } })
    {
        const auto out = readAudio (dir.getChildFile (name));
        ASSERT_EQ (out.audio.getNumSamples(), n) << name;
        EXPECT_EQ (out.bits, 24) << name;
        EXPECT_EQ (out.formatName, "WAV") << name;
        EXPECT_EQ (out.rate, 48000.0) << name;

        for (int ch = 0; ch < 2; ++ch)
        {
            double correlation = 0;
            // A search window of ±8 samples covers the expected lag of 3.
            EXPECT_EQ (bestLag (source.audio.getReadPointer (ch), out.audio.getReadPointer (ch), n, 8, correlation), expectedLag) << name;
            // A high correlation shows the lag was found on the signal itself, not on a chance
            // peak.
            EXPECT_GT (correlation, 0.95) << name;
        }
    }
}

TEST_F (RenderTool, BypassGivesBackTheInputSampleForSampleInEveryFormat)
{
    struct Case
    {
        const char* name;
        int bits;
    };
    // The 32-bit WAV is read back as floating point and compared as floats; all other cases are
    // integer and compared by their raw stored values.
    const Case cases[] = { { "in16.wav", 16 }, { "in24.wav", 24 }, { "in32.wav", 32 }, { "in16.aiff", 16 }, { "in24.aiff", 24 }, { "in16.flac", 16 }, { "in24.flac", 24 } };

    for (const auto& c : cases)
    {
        // Full-scale noise: half the samples lie above half scale, where a truncating conversion slips by a step.
        writeAudio (dir.getChildFile (c.name), testSignal (2, 5000, 0.999f, (unsigned) c.bits), 44100.0, c.bits);
        // Bypass with blocks of 333, a size that does not divide 5000, so the last block is
        // partial.
        const auto r = runTool ({ path (c.name), "--bypass", "--block", "333" });
        ASSERT_EQ (r.status, 0) << c.name << ": " << r.err;

        const auto in = readAudio (dir.getChildFile (c.name));
        // The default output name puts .olvex before the extension, for example in16.aiff becomes
        // in16.olvex.aiff.
        const auto outFile = dir.getChildFile (c.name).withFileExtension ("").getFullPathName() + ".olvex" + dir.getChildFile (c.name).getFileExtension();
        const auto out = readAudio (juce::File (outFile));

        ASSERT_EQ (out.audio.getNumSamples(), in.audio.getNumSamples()) << c.name;
        EXPECT_EQ (out.formatName, in.formatName) << c.name;
        EXPECT_EQ (out.bits, in.bits) << c.name;
        EXPECT_EQ (out.isFloat, in.isFloat) << c.name;
        EXPECT_EQ (out.rate, 44100.0) << c.name;

        for (int ch = 0; ch < 2; ++ch)
        {
            if (in.isFloat)
                for (int i = 0; i < in.audio.getNumSamples(); ++i)
                    ASSERT_EQ (out.audio.getSample (ch, i), in.audio.getSample (ch, i)) << c.name << " sample " << i;
            else
                EXPECT_EQ (out.ints[(size_t) ch], in.ints[(size_t) ch]) << c.name;
        }
    }
}

namespace
{
/** Power of the component at a whole number of hertz over a whole second of samples. */
double powerAt (const std::vector<int>& x, int start, int hz)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * (double) hz * (double) i / 48000.0;
        re += x[(size_t) (start + i)] * std::cos (phase);
        im += x[(size_t) (start + i)] * std::sin (phase);
    }
    return re * re + im * im;
}
}   // namespace

TEST_F (RenderTool, QuietTonesWrittenToSixteenBitsAreDitheredIntoNoise)
{
    // A -80 dBFS 997 Hz tone, about three 16-bit steps high: rounded alone, its error repeats with
    // the tone and shows as harmonics; with TPDF dither the error is noise and no harmonic stands out.
    constexpr double rate = 48000.0;
    // Amplitude 1e-4 is -80 dBFS. One 16-bit step is 1/32768 ≈ 3.05e-5, so the tone peaks at about
    // 3.3 steps. The signal lasts two seconds.
    juce::AudioBuffer<float> tone (1, 2 * 48000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, (float) (1.0e-4 * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate)));
    // Written as 32-bit float, so the input carries no rounding of its own before the 16-bit
    // render.
    writeAudio (dir.getChildFile ("tone.wav"), tone, rate, 32);

    struct Case
    {
        const char* dither;
        bool harmonicsExpected;
    };
    for (const auto& c : { Case { "tpdf", false }, Case { "none", true } })
    {
        const auto name = juce::String ("tone-") + c.dither + ".wav";
        const auto r = runTool ({ path ("tone.wav"), "--bits", "16", "--dither", c.dither, "--json", "-o", path (name) });
        ASSERT_EQ (r.status, 0) << r.err;
        // The JSON report must name the dither that was used.
        EXPECT_EQ (juce::JSON::parse (juce::String (r.out))[0]["dither"].toString(), c.dither);

        const auto out = readAudio (dir.getChildFile (name));
        ASSERT_EQ (out.bits, 16);
        std::vector<int> steps;
        // A 16-bit sample sits left-aligned in the raw int, so dividing by 65536 gives it in
        // 16-bit steps.
        for (int v : out.ints[0])
            steps.push_back (v / 65536);

        // The floor: bins between the harmonics, averaged.
        double floor = 0.0;
        int bins = 0;
        // Probes every 97 Hz from 150 Hz, skipping bins within 20 Hz of a multiple of 997. (hz +
        // 498) / 997 rounds to the nearest multiple: for 1993 it gives 2, so 1994, and 1993 is
        // skipped; 1023 lies 26 Hz from 997 and is kept.
        for (int hz = 150; hz < 20000; hz += 97)
            if (std::abs (hz - 997 * ((hz + 498) / 997)) > 20)
            {
                // The analysis second starts at sample 24000, half a second in, and ends within
                // the two-second file.
                floor += powerAt (steps, 24000, hz);
                ++bins;
            }
        floor /= bins;

        double loudestHarmonic = 0.0;
        for (int k = 2; k <= 9; ++k)
            loudestHarmonic = std::max (loudestHarmonic, powerAt (steps, 24000, 997 * k));
        // The loudest of harmonics 2 to 9, in dB above the average floor.
        const double harmonicDb = 10.0 * std::log10 (loudestHarmonic / floor);

        // The tone itself must stand more than 30 dB above the floor with either dither, or the
        // harmonic check would mean nothing.
        EXPECT_GT (10.0 * std::log10 (powerAt (steps, 24000, 997) / floor), 30.0) << c.dither << ": the tone itself is missing";
        if (c.harmonicsExpected)
            EXPECT_GT (harmonicDb, 20.0) << c.dither;
        else
            EXPECT_LT (harmonicDb, 10.0) << c.dither;
    }

    EXPECT_NE (runTool ({ "--help" }).out.find ("--dither tpdf|none"), std::string::npos);
}

TEST_F (RenderTool, BitsOptionConvertsTheSampleFormat)
{
    writeAudio (dir.getChildFile ("in.wav"), testSignal (1, 4800, 0.5f, 9), 48000.0, 24);
    // --bits 32f makes a floating-point 32-bit WAV from a 24-bit input.
    const auto r = runTool ({ path ("in.wav"), "--bits", "32f", "-o", path ("out.wav") });
    ASSERT_EQ (r.status, 0) << r.err;
    const auto out = readAudio (dir.getChildFile ("out.wav"));
    EXPECT_EQ (out.bits, 32);
    EXPECT_TRUE (out.isFloat);

    // The .aiff extension picks AIFF on its own, and --bits 16 sets the depth.
    const auto r16 = runTool ({ path ("in.wav"), "--bits", "16", "-o", path ("out.aiff") });
    ASSERT_EQ (r16.status, 0) << r16.err;
    const auto aiff = readAudio (dir.getChildFile ("out.aiff"));
    EXPECT_EQ (aiff.formatName, "AIFF");
    EXPECT_EQ (aiff.bits, 16);
}

//==============================================================================
TEST (RenderChannelMapping, FileSpeakersReachTheMatchingBusChannels)
{
    // WAV mask bits: FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, FLC 0x40, SL 0x200, SR 0x400,
    // TFL 0x1000, TFR 0x4000, TBL 0x8000, TBR 0x20000.
    struct Case
    {
        const char* what;
        int channels;
        std::optional<juce::uint32> mask;
        const char* layoutOption;
        const char* expectedLayout;
        int fileChannel;
        Set::ChannelType expectedSpeaker;
    };

    // Two masks can give the same layout. 0x3f is FL FR FC LFE BL BR, 0x60f is FL FR FC LFE SL SR,
    // and both put file channel 4 on leftSurround. In 0x503f, the 5.1 bits plus TFL 0x1000 and TFR
    // 0x4000 make eight channels read as 5.1.2, with the front tops on the top side speakers.
    // Without a mask, the channel count alone picks the layout.
    const Case cases[] = {
        { "5.1 back pair", 6, 0x3f, "", "5.1", 4, Set::leftSurround },
        { "5.1 side pair", 6, 0x60f, "", "5.1", 4, Set::leftSurround },
        { "5.1 without mask", 6, {}, "", "5.1", 5, Set::rightSurround },
        { "7.1 back pair is rear", 8, 0x63f, "", "7.1", 4, Set::leftSurroundRear },
        { "7.1 side pair is side", 8, 0x63f, "", "7.1", 6, Set::leftSurroundSide },
        { "7.1 without mask", 8, {}, "", "7.1", 4, Set::leftSurroundRear },
        { "8 by mask is 5.1.2", 8, 0x503f, "", "5.1.2", 6, Set::topSideLeft },
        { "8 by --layout is 5.1.2", 8, {}, "5.1.2", "5.1.2", 7, Set::topSideRight },
        { "10 by mask is 7.1.2", 10, 0x563f, "", "7.1.2", 8, Set::topSideLeft },
        { "10 by mask is 5.1.4", 10, 0x2d03f, "", "5.1.4", 8, Set::topRearLeft },
        { "7.1.4 tops", 12, 0x2d63f, "", "7.1.4", 8, Set::topFrontLeft },
        { "7.1.4 rear", 12, 0x2d63f, "", "7.1.4", 5, Set::rightSurroundRear },
        { "9.1.6 wides", 16, {}, "", "9.1.6", 6, Set::wideLeft },
        { "9.1.6 top sides last", 16, {}, "", "9.1.6", 14, Set::topSideLeft },
        { "quad", 4, 0x33, "", "quad", 2, Set::leftSurround },
        { "mono whatever its mask", 1, 0x1, "", "mono", 0, Set::centre },
    };

    for (const auto& c : cases)
    {
        ChannelMapping::Plan plan;
        // plan returns an empty string on success and an error message otherwise.
        ASSERT_EQ (ChannelMapping::plan (c.channels, c.mask, c.layoutOption, plan), "") << c.what;
        EXPECT_EQ (plan.layoutName, c.expectedLayout) << c.what;
        // The plan holds one bus channel for each file channel.
        ASSERT_EQ ((int) plan.busChannelOfFileChannel.size(), c.channels) << c.what;
        EXPECT_EQ (plan.layout.getTypeOfChannel (plan.busChannelOfFileChannel[(size_t) c.fileChannel]), c.expectedSpeaker) << c.what;
        EXPECT_FALSE (plan.maskIncomplete) << c.what;

        // Sorted, the bus channels must be 0 to n-1 exactly, so the mapping is a permutation: no
        // bus channel is used twice or left empty.
        auto sorted = plan.busChannelOfFileChannel;
        std::sort (sorted.begin(), sorted.end());
        for (int i = 0; i < c.channels; ++i)
            EXPECT_EQ (sorted[(size_t) i], i) << c.what << ": not one bus channel per file channel";
    }

    ChannelMapping::Plan plan;
    // Seven channels match no layout, with or without a mask.
    EXPECT_TRUE (ChannelMapping::plan (7, {}, "", plan).contains ("unsupported channel count 7"));
}

namespace
{
/** A stand-in processor that passes audio through and remembers which bus channels carried signal. */
class ChannelSpy : public juce::AudioProcessor
{
public:
    // Starts as stereo and accepts any layout, so the test can give it the job's layout; it keeps
    // no state.
    ChannelSpy() :
        AudioProcessor (BusesProperties().withInput ("In", Set::stereo()).withOutput ("Out", Set::stereo()))
    {
    }

    const juce::String getName() const override { return "spy"; }
    // The energy vector is sized by the input channel count, so prepareToPlay must come after
    // setBusesLayout.
    void prepareToPlay (double, int) override { energy.assign ((size_t) getTotalNumInputChannels(), 0.0); }
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    // Adds up the squared samples of each channel and leaves the audio unchanged.
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
    {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                energy[(size_t) ch] += (double) b.getSample (ch, i) * b.getSample (ch, i);
    }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::vector<double> energy;
};
}   // namespace

TEST_F (RenderTool, BackLeftToneReachesTheRightSpeakerAndReturnsToItsPlace)
{
    struct Case
    {
        const char* name;
        Set fileLayout;
        Set::ChannelType busSpeaker;
    };
    // The files' speakers as JUCE's WAV writer names mask bits: the back pair is leftSurround/rightSurround.
    const auto wav51 = Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::LFE,
                                                      Set::leftSurround, Set::rightSurround });
    // The 7.1 file adds the side pair after the back pair, so channel 4 is still the back left.
    const auto wav71 = Set::channelSetWithChannels ({ Set::left, Set::right, Set::centre, Set::LFE, Set::leftSurround,
                                                      Set::rightSurround, Set::leftSurroundSide, Set::rightSurroundSide });
    // In the 5.1 file the back left is expected on leftSurround, in the 7.1 file on
    // leftSurroundRear, as the mapping test also expects.
    const Case cases[] = { { "tone51.wav", wav51, Set::leftSurround }, { "tone71.wav", wav71, Set::leftSurroundRear } };

    for (const auto& c : cases)
    {
        const int channels = c.fileLayout.size();
        const int backLeft = 4;   // BL is the fifth mask bit in both files
        juce::AudioBuffer<float> audio (channels, 4800);
        audio.clear();
        for (int i = 0; i < 4800; ++i)
            audio.setSample (backLeft, i, 0.25f * (float) std::sin (0.05 * i));
        const auto file = dir.getChildFile (c.name);
        writeAudio (file, audio, 48000.0, 24, c.fileLayout);

        // Through a spy: which bus channel the tone arrives on.
        juce::AudioFormatManager formats;
        AudioFileIO::registerFormats (formats);
        OlvexRender::RenderJob job;
        job.inputName = c.name;
        ASSERT_EQ (AudioFileIO::probe (file, job.input), "");
        ASSERT_TRUE (job.input.channelMask.has_value()) << c.name;
        ASSERT_EQ (ChannelMapping::plan (channels, job.input.channelMask, {}, job.channels), "");
        job.output = dir.getChildFile (juce::String ("spy-") + c.name);
        ASSERT_EQ (AudioFileIO::chooseOutputFormat (formats, job.input, job.output, 0, job.outputFormat), "");

        ChannelSpy spy;
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (job.channels.layout);
        buses.outputBuses.add (job.channels.layout);
        // The job's layout must be accepted before prepareToPlay sizes the energy vector.
        ASSERT_TRUE (spy.setBusesLayout (buses));
        spy.prepareToPlay (48000.0, job.blockSize);
        std::atomic<juce::int64> done { 0 };
        const auto result = OlvexRender::renderFile (job, spy, done, nullptr);
        ASSERT_TRUE (result.written) << result.error;

        // The bus index of the expected speaker in the planned layout.
        const int expectedBus = job.channels.layout.getChannelIndexForType (c.busSpeaker);
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (spy.energy[(size_t) ch] > 0.0, ch == expectedBus) << c.name << " bus channel " << ch;

        // Through the real tool: the tone comes back in the file's back-left position, under the same mask.
        const auto r = runTool ({ file.getFullPathName() });
        ASSERT_EQ (r.status, 0) << r.err;
        const auto in = readAudio (file);
        const auto out = readAudio (file.getSiblingFile (file.getFileNameWithoutExtension() + ".olvex.wav"));
        // The output keeps the input's mask, so the tone must come back on the same file channel.
        EXPECT_EQ (out.channelMask, in.channelMask) << c.name;
        ASSERT_EQ (out.audio.getNumChannels(), channels);
        for (int ch = 0; ch < channels; ++ch)
        {
            // Silent channels must stay exactly zero after processing, and the tone keeps its 0.25
            // peak to within 0.01.
            const float peak = out.audio.getMagnitude (ch, 0, out.audio.getNumSamples());
            if (ch == backLeft)
                EXPECT_NEAR (peak, 0.25f, 0.01f) << c.name;
            else
                EXPECT_EQ (peak, 0.0f) << c.name << " channel " << ch;
        }
    }
}

//==============================================================================
TEST_F (RenderTool, SeveralFilesRenderInParallelEachToItsOwnOutput)
{
    writeAudio (dir.getChildFile ("one.wav"), testSignal (1, 44100, 0.5f, 11), 44100.0, 16);
    writeAudio (dir.getChildFile ("two.flac"), testSignal (2, 48000, 0.5f, 12), 48000.0, 24);

    // With two jobs and --out-dir, each output keeps its input's format: one.olvex.wav and
    // two.olvex.flac, each with its own summary line.
    const auto r = runTool ({ "-j", "2", "--out-dir", path ("rendered"), path ("one.wav"), path ("two.flac") });
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_EQ (countSummaryLines (r.out), 2) << r.out;

    const auto one = readAudio (dir.getChildFile ("rendered/one.olvex.wav"));
    const auto two = readAudio (dir.getChildFile ("rendered/two.olvex.flac"));
    EXPECT_EQ (one.audio.getNumChannels(), 1);
    EXPECT_EQ (one.audio.getNumSamples(), 44100);
    EXPECT_EQ (one.rate, 44100.0);
    EXPECT_EQ (one.bits, 16);
    EXPECT_EQ (two.formatName, "FLAC");
    EXPECT_EQ (two.audio.getNumChannels(), 2);
    EXPECT_EQ (two.audio.getNumSamples(), 48000);
    EXPECT_EQ (two.bits, 24);
}

TEST_F (RenderTool, PresetsCarryTheSettingsAndOptionsOverrideThem)
{
    writeAudio (dir.getChildFile ("in.wav"), testSignal (2, 2400, 0.5f, 13), 48000.0, 16);

    // The first run saves every setting in a preset, and also tests the --trim=-2 form of writing
    // a value.
    const auto first = runTool ({ path ("in.wav"), "--gain", "3", "--composure", "10", "--grip", "70", "--energy", "20",
                                  "--foresight", "80", "--ceiling", "-3.5", "--trim=-2", "--bypass",
                                  "--save-preset", path ("a.T73Preset") });
    ASSERT_EQ (first.status, 0) << first.err;
    // The second run loads that preset and overrides only grip; its saved preset must keep the
    // preset's ceiling and bypass.
    const auto second = runTool ({ path ("in.wav"), "--preset", path ("a.T73Preset"), "--grip", "20",
                                   "--save-preset", path ("b.T73Preset") });
    ASSERT_EQ (second.status, 0) << second.err;

    auto load = [] (const juce::File& f)
    {
        juce::MemoryBlock chunk;
        f.loadFileAsData (chunk);
        auto p = std::make_unique<PluginProcessor>();
        p->setStateInformation (chunk.getData(), (int) chunk.getSize());
        return p;
    };
    auto value = [] (PluginProcessor& p, const char* id)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameterTree().getParameter (id));
        return param->convertFrom0to1 (param->getValue());
    };

    const auto a = load (dir.getChildFile ("a.T73Preset"));
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::gain), 3.0f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::composure), 10.0f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::grip), 70.0f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::energy), 20.0f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::foresight), 80.0f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::ceiling), -3.5f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::trim), -2.0f);
    EXPECT_FLOAT_EQ (value (*a, ParameterIds::bypass), 1.0f);

    const auto b = load (dir.getChildFile ("b.T73Preset"));
    EXPECT_FLOAT_EQ (value (*b, ParameterIds::grip), 20.0f);
    EXPECT_FLOAT_EQ (value (*b, ParameterIds::ceiling), -3.5f);
    EXPECT_FLOAT_EQ (value (*b, ParameterIds::bypass), 1.0f);

    // Saving a preset with no input only saves it.
    const auto saveOnly = runTool ({ "--trim", "1", "--save-preset", path ("c.T73Preset") });
    ASSERT_EQ (saveOnly.status, 0) << saveOnly.err;
    EXPECT_EQ (countLines (saveOnly.out), 1) << saveOnly.out;
    EXPECT_FLOAT_EQ (value (*load (dir.getChildFile ("c.T73Preset")), ParameterIds::trim), 1.0f);

    // The bypass came from the preset, so the render passed the input through untouched.
    const auto in = readAudio (dir.getChildFile ("in.wav"));
    const auto out = readAudio (dir.getChildFile ("in.olvex.wav"));
    // Both runs rendered in.wav to in.olvex.wav, the second overwriting the first. Bypass came
    // from the preset, so the raw samples must match the input exactly.
    EXPECT_EQ (out.ints, in.ints);
}

//==============================================================================
TEST_F (RenderTool, BuiltToolRendersTheDemoAndExitsCleanly)
{
    const auto tool = juce::File (OLVEX_BINARY_DIR).getChildFile ("olvex-render");
    ASSERT_TRUE (tool.existsAsFile()) << tool.getFullPathName();

    // Returns -1 if the child cannot start and -2 if it outlives 120 s, in which case it is
    // killed; otherwise it returns the exit code. The output is read until the child closes it,
    // and only then does the lambda wait.
    auto runBinary = [&] (juce::StringArray args, std::string& output)
    {
        args.insert (0, tool.getFullPathName());
        juce::ChildProcess child;
        if (! child.start (args))
            return -1;
        output = child.readAllProcessOutput().toStdString();
        if (! child.waitForProcessToFinish (120000))
        {
            child.kill();
            return -2;
        }
        return (int) child.getExitCode();
    };

    std::string output;
    EXPECT_EQ (runBinary ({ "--help" }, output), 0);
    EXPECT_NE (output.find ("Usage: olvex-render [options] INPUT..."), std::string::npos);
    // An out-of-range value exits with 2 before the input is ever looked at.
    EXPECT_EQ (runBinary ({ "--gain", "99", "x.wav" }, output), 2);

    // With -o and no input, the tool renders its demo programme. It also writes the demo itself as
    // olvex-demo.wav beside the output, which the next lines read.
    ASSERT_EQ (runBinary ({ "-o", path ("demo-out.wav") }, output), 0) << output;
    EXPECT_NE (output.find ("Demo rendered: " + path ("demo-out.wav").toStdString()), std::string::npos) << output;

    const auto demo = readAudio (dir.getChildFile ("olvex-demo.wav"));
    const auto rendered = readAudio (dir.getChildFile ("demo-out.wav"));
    ASSERT_EQ (demo.audio.getNumSamples(), 30 * 48000);
    EXPECT_EQ (demo.audio.getNumChannels(), 2);
    EXPECT_EQ (demo.rate, 48000.0);
    EXPECT_EQ (rendered.audio.getNumSamples(), demo.audio.getNumSamples());

    // A loud and a quiet section, far apart in level.
    auto rmsDb = [&] (double from, double to)
    {
        // Seconds are turned into samples: 11 to 19 s is a start of 528000 and a length of 384000.
        const int a = (int) (from * 48000), n = (int) ((to - from) * 48000);
        return juce::Decibels::gainToDecibels (demo.audio.getRMSLevel (0, a, n));
    };
    // On channel 0, the loud section's RMS must be over 15 dB above the quiet section's.
    EXPECT_GT (rmsDb (11.0, 19.0) - rmsDb (21.0, 29.0), 15.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (demo.audio.getMagnitude (0, demo.audio.getNumSamples())), -0.3f, 0.1f);

    // The loud section's peaks, just under full scale, went through the limiter and stay under the
    // -1 dB default ceiling; the summary says how much the limiter took off.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (rendered.audio.getMagnitude (ch, 0, rendered.audio.getNumSamples()), juce::Decibels::decibelsToGain (-1.0f));

    const auto grAt = output.find ("GR max ");
    ASSERT_NE (grAt, std::string::npos) << output;
    // The number after "GR max " (7 characters) is the largest gain reduction in dB; over 1 dB
    // shows the limiter acted.
    EXPECT_GT (std::stod (output.substr (grAt + 7)), 1.0) << output;
}

TEST_F (RenderTool, ReportsThePluginsLoudnessReadingsAsTableAndJson)
{
    // A 1 kHz sine at -20 dBFS in both channels, 12 s: a standard meter reads -20 LUFS, this
    // plug-in's K-weighting 0.26 LU less. The limiter is held off with a high ceiling.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio (2, (int) (12 * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto v = (float) (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    writeAudio (dir.getChildFile ("tone.wav"), audio, rate, 24);

    // Ceiling 0, energy 0 and foresight 0 keep the processing from touching the tone, and TRIM -2
    // gives the output a known offset. The input file comes last.
    const juce::StringArray common { "--ceiling", "0", "--energy", "0", "--foresight", "0", "--trim", "-2", path ("tone.wav") };

    // Puts each run's own options before the shared ones.
    auto withOptions = [&] (juce::StringArray args)
    { args.addArray (common); return args; };

    auto table = runTool (withOptions ({ "-j", "1" }));
    ASSERT_EQ (table.status, 0) << table.err;
    for (const char* row : { "input integrated", "output momentary max", "loudness range", "true peak max", "PLR", "GR max" })
        EXPECT_NE (table.out.find (row), std::string::npos) << row << "\n"
                                                            << table.out;

    auto json = runTool (withOptions ({ "--json" }));
    ASSERT_EQ (json.status, 0) << json.err;
    const auto parsed = juce::JSON::parse (juce::String (json.out));   // stdout holds the JSON alone
    ASSERT_TRUE (parsed.isArray()) << json.out;
    ASSERT_EQ (parsed.size(), 1);

    const auto& file = parsed[0];
    EXPECT_TRUE (file["file"].toString().endsWith ("tone.olvex.wav"));
    const auto in = file["input"];
    const auto out = file["output"];
    // An amplitude of 0.1 is -20 dBFS; the existing note gives the 0.26 LU offset, hence -20.26.
    EXPECT_NEAR ((double) in["integrated_lufs"], -20.26, 0.05);
    EXPECT_NEAR ((double) in["short_term_lufs"], -20.26, 0.05);
    EXPECT_NEAR ((double) out["integrated_lufs"], -22.26, 0.1);   // TRIM -2 dB, measured after it
    EXPECT_NEAR ((double) out["momentary_max_lufs"], -22.26, 0.2);
    EXPECT_NEAR ((double) out["short_term_max_lufs"], -22.26, 0.2);
    // A steady tone has no loudness range.
    EXPECT_NEAR ((double) out["loudness_range_lu"], 0.0, 0.2);
    // The sample peak of -20 dBFS is taken before TRIM, and the trim peak of -22 after it.
    EXPECT_NEAR ((double) out["sample_peak_dbfs"], -20.0, 0.1);   // before TRIM
    EXPECT_NEAR ((double) out["trim_peak_dbfs"], -22.0, 0.1);
    // The true peak carries the previous block's TRIM, so the very first block counts untrimmed.
    EXPECT_NEAR ((double) out["true_peak_dbtp"], -20.0, 0.1);
    // PLR is the true peak minus the integrated loudness, for example -20 - (-22.26) = 2.26 dB.
    EXPECT_NEAR ((double) out["plr_db"], (double) out["true_peak_dbtp"] - (double) out["integrated_lufs"], 1.0e-3);
    EXPECT_GE ((double) out["gr_max_db"], 0.0);
}

TEST_F (RenderTool, LoudRenderReportsTheTruePeakOfTheFileItWrote)
{
    // The generated programme at 0 dBFS, pushed 12 dB into the clipper at Grip 0: the report's
    // true peak must be that of the rendered file as an independent meter (libebur128, 4x) reads
    // it, and no sample of the file may pass the ceiling.
    constexpr double rate = 48000.0;
    const auto audio = LoudProgramme::make<float> (2, rate, 20.0);
    // Written as 32-bit float, and the render keeps that format, so a sample over the ceiling
    // would stay in the file rather than clip at full scale.
    writeAudio (dir.getChildFile ("loud.wav"), audio, rate, 32);

    const auto run = runTool ({ "--json", "--gain", "12", "--grip", "0", "--foresight", "0", "--ceiling", "-1", path ("loud.wav") });
    ASSERT_EQ (run.status, 0) << run.err;
    const auto parsed = juce::JSON::parse (juce::String (run.out));
    ASSERT_TRUE (parsed.isArray()) << run.out;
    const double reported = parsed[0]["output"]["true_peak_dbtp"];

    const auto rendered = readAudio (dir.getChildFile ("loud.olvex.wav"));
    ASSERT_EQ (rendered.audio.getNumChannels(), 2);
    ASSERT_TRUE (rendered.isFloat);

    // libebur128 in true-peak mode takes interleaved frames, so the rendered channels are
    // interleaved first. The result is the larger linear true peak of the two channels.
    auto* st = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved ((size_t) rendered.audio.getNumSamples() * 2);
    for (int i = 0; i < rendered.audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) i * 2 + (size_t) ch] = rendered.audio.getSample (ch, i);
    ebur128_add_frames_float (st, interleaved.data(), (size_t) rendered.audio.getNumSamples());
    double measured = 0.0;
    for (unsigned ch = 0; ch < 2; ++ch)
    {
        double tp = 0.0;
        ebur128_true_peak (st, ch, &tp);
        measured = std::max (measured, tp);
    }
    ebur128_destroy (&st);

    // The linear peak is turned into dBTP to compare it with the report.
    EXPECT_NEAR (reported, 20.0 * std::log10 (measured), 0.1);
    // 10^-0.05 is the -1 dB ceiling, about 0.891. nextafter allows one float step above it, for
    // rounding of the ceiling in float.
    EXPECT_LE (rendered.audio.getMagnitude (0, rendered.audio.getNumSamples()), std::nextafter ((float) std::pow (10.0, -0.05), 2.0f));
}

TEST_F (RenderTool, ReferenceFiveOneMeasuresImmersiveFilesOnTheFoldDown)
{
    constexpr double rate = 48000.0;
    const auto layout = Set::create7point1point4();
    // A tone on the top front left only: the fold-down mixes that channel into L at -3 dB, so
    // measured on the fold-down both sides read 3.01 LU lower than measured as they are.
    juce::AudioBuffer<float> audio (layout.size(), (int) (4 * rate));
    audio.clear();
    const int topFrontLeft = 8;   // the file's order for 7.1.4: L R C LFE, back, side, then the tops Ltf Rtf Ltr Rtr
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (topFrontLeft, i, (float) (0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));
    writeAudio (dir.getChildFile ("immersive.wav"), audio, rate, 24);

    const auto live = runTool ({ "--layout", "7.1.4", path ("immersive.wav") });
    ASSERT_EQ (live.status, 0) << live.err;
    // Without --reference, nothing mentions a fold-down.
    EXPECT_EQ (live.out.find ("5.1 fold-down"), std::string::npos) << live.out;

    const auto folded = runTool ({ "--layout", "7.1.4", "--reference", "5.1", path ("immersive.wav") });
    ASSERT_EQ (folded.status, 0) << folded.err;
    EXPECT_NE (folded.out.find ("(on the 5.1 fold-down)"), std::string::npos) << folded.out;

    // The integrated loudness of one side, input or output, from a JSON run with the given
    // options.
    const auto integrated = [&] (juce::StringArray args, const char* side)
    {
        args.add ("--json");
        const auto run = runTool (args);
        const auto parsed = juce::JSON::parse (juce::String (run.out));
        return (double) parsed[0][side]["integrated_lufs"];
    };
    const juce::StringArray asIs { "--layout", "7.1.4", path ("immersive.wav") };
    const juce::StringArray onFold { "--layout", "7.1.4", "--reference", "5.1", path ("immersive.wav") };
    for (const char* side : { "input", "output" })
    {
        const double measuredAsIs = integrated (asIs, side);
        EXPECT_LT (measuredAsIs, -10.0) << side;   // a reading, not the empty -140
        EXPECT_GT (measuredAsIs, -40.0) << side;
        // Folding the tone into L at -3 dB halves its power, so the reading drops by 10·log10(2) ≈
        // 3.01 LU on both sides.
        EXPECT_NEAR (integrated (onFold, side), measuredAsIs - 3.01, 0.05) << side;
    }

    // 7.1 is not accepted as a reference, and the run exits with 2.
    EXPECT_EQ (runTool ({ "--layout", "7.1.4", "--reference", "7.1", path ("immersive.wav") }).status, 2);
}
