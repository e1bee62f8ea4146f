/*
 * Reads audio for the renderer and writes its results, keeping the target untouched until a write
 * is complete. InputReader::open checks the kind of path, opens it without blocking, confirms a
 * regular file on the descriptor itself, and has HeaderCheck read the header before libsndfile
 * decodes it; a container or sample format outside the known set is refused, as is a header the
 * two parsers read differently. chooseOutputFormat derives the output format and depth from the
 * output name, the input and any requested depth, and records a note for each change it makes.
 * AtomicWriter is used in the order open, write any number of times, then commit; it writes into a
 * TemporarySibling, passes float samples straight through and rounds integer samples itself.
 */
#include "AudioFileIO.h"

#include "HeaderCheck.h"
#include "PathSafety.h"

#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AudioFileIO
{
void registerFormats (juce::AudioFormatManager& manager)
{
    // The second argument makes WAV the manager's default format; chooseOutputFormat finds any of
    // these three by file extension.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
}

juce::String shortFormatName (const juce::AudioFormat& format)
{
    // Keeps the first word of JUCE's format name, so a name such as "WAV file" becomes "WAV";
    // chooseOutputFormat and AtomicWriter::open compare against these short names.
    return format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
}

juce::String sampleFormatName (int bits, bool isFloat)
{
    // 32 bits are float unless said otherwise, as the outputs and most tools have them.
    if (bits == 32 && ! isFloat)
        return "32-bit integer";
    // For example (24, false) gives "24-bit", (32, true) gives "32-bit float" and (64, true) gives
    // "64-bit float".
    return juce::String (bits) + (isFloat ? "-bit float" : "-bit");
}

namespace
{
    juce::String refusalForKind (PathSafety::Kind kind)
    {
        // An empty result means the path may be opened: only a regular file gives one, and open
        // treats any other text as the refusal.
        switch (kind)
        {
            case PathSafety::Kind::missing:
                return "no such file";
            case PathSafety::Kind::directory:
                return "is a directory, not an audio file";
            case PathSafety::Kind::regular:
                return {};
            case PathSafety::Kind::fifo:
            case PathSafety::Kind::device:
            case PathSafety::Kind::other:
                break;
        }
        return "is " + PathSafety::describeKind (kind) + ", not an audio file; it is not read";
    }

    bool sampleFormatOf (int sfFormat, int& bits, bool& isFloat)
    {
        // isFloat is cleared first so every integer case leaves it false; bits is left untouched
        // when the subtype is not listed, and the false return makes open refuse the file.
        isFloat = false;
        switch (sfFormat & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:
                bits = 8;
                return true;
            case SF_FORMAT_PCM_16:
                bits = 16;
                return true;
            case SF_FORMAT_PCM_24:
                bits = 24;
                return true;
            case SF_FORMAT_PCM_32:
                bits = 32;
                return true;
            case SF_FORMAT_FLOAT:
                bits = 32;
                isFloat = true;
                return true;
            case SF_FORMAT_DOUBLE:
                bits = 64;
                isFloat = true;
                return true;
            default:
                return false;
        }
    }
}   // namespace

InputReader::~InputReader()
{
    // file is null when open failed before a handle was attached, so only a real libsndfile handle
    // is closed.
    if (file != nullptr)
        sf_close (file);
}

std::unique_ptr<InputReader> InputReader::open (const juce::File& path, InputInfo& info, juce::String& error)
{
    // Only a regular file is opened, and without blocking, so a FIFO swapped in after the check is
    // not waited on either.
    if (error = refusalForKind (PathSafety::kindOf (path)); error.isNotEmpty())
        return {};

    // O_NONBLOCK keeps the open itself from waiting on a FIFO that took the file's place; O_NOCTTY
    // stops a terminal device from becoming the controlling terminal.
    const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = "cannot open the file for reading: " + PathSafety::describeError (errno);
        return {};
    }

    struct stat st;
    // fstat examines the file actually opened rather than the path, so a swap after kindOf is
    // caught; blocking mode is restored right after for the reads that follow.
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode))
    {
        ::close (fd);
        error = "is not a regular file; it is not read";
        return {};
    }
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);

    HeaderCheck::Facts facts;
    // HeaderCheck reads the header on the same descriptor and checks it against the file's size;
    // its facts are compared with libsndfile's reading below.
    if (error = HeaderCheck::check (fd, (juce::int64) st.st_size, facts); error.isNotEmpty())
    {
        ::close (fd);
        return {};
    }

    // libsndfile expects a zeroed SF_INFO when opening for reading and fills it in.
    SF_INFO sf {};
    auto* handle = sf_open_fd (fd, SFM_READ, &sf, SF_TRUE);   // closes fd when done, or at once on failure
    if (handle == nullptr)
    {
        // sf_open_fd has already closed the descriptor here, and sf_strerror with a null handle
        // reports the last open error.
        error = "cannot be decoded: " + juce::String (sf_strerror (nullptr));
        return {};
    }

    // From here the reader owns the handle, so every early return below closes it through the
    // destructor.
    std::unique_ptr<InputReader> reader (new InputReader());
    reader->file = handle;

    const int major = sf.format & SF_FORMAT_TYPEMASK;
    const bool knownContainer = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 || major == SF_FORMAT_AIFF || major == SF_FORMAT_FLAC;
    int bits = 0;
    bool isFloat = false;
    if (! knownContainer || ! sampleFormatOf (sf.format, bits, isFloat))
    {
        error = "its sample format cannot be read exactly";
        return {};
    }
    // libsndfile holds the rate as an integer and HeaderCheck as a double, hence the half-hertz
    // tolerance: 44100 against 44100.0 passes, while 44100 against 48000 is refused.
    if (sf.channels != facts.numChannels || std::abs ((double) sf.samplerate - facts.sampleRate) > 0.5)
    {
        error = "its header can be read two ways (" + juce::String (sf.channels) + " or " + juce::String (facts.numChannels) + " channels, " + juce::String (sf.samplerate) + " or " + juce::String (facts.sampleRate) + " Hz)";
        return {};
    }
    // A negative frame count is how HeaderCheck reports a header with no stated length.
    if (facts.numFrames < 0)
    {
        error = "its header does not state its length";
        return {};
    }

    reader->numChannels = sf.channels;
    reader->length = facts.numFrames;   // checked against the file; a decoder that stops short is an error

    info.file = path;
    // RF64 is reported as WAV, the name of the output format written for it.
    info.formatName = facts.container == "RF64" ? juce::String ("WAV") : facts.container;
    info.sampleRate = facts.sampleRate;
    info.numChannels = sf.channels;
    info.numSamples = reader->length;
    info.bits = bits;
    info.isFloat = isFloat;
    info.channelMask = facts.channelMask;
    return reader;
}

juce::String InputReader::read (float* const* channels, int numFrames)
{
    // Reads exactly numFrames frames and de-interleaves them; the scratch buffer only ever grows,
    // and position advances only when the whole block arrived.
    jassert (numFrames >= 0 && position + numFrames <= length);
    if ((size_t) numFrames * (size_t) numChannels > interleaved.size())
        interleaved.resize ((size_t) numFrames * (size_t) numChannels);

    const auto got = sf_readf_float (file, interleaved.data(), numFrames);
    const auto status = sf_error (file);
    // The sample index is position plus the frames actually read, with a negative count treated as
    // none; libsndfile's "Error : " prefix and trailing periods are stripped from its message.
    if (status != SF_ERR_NO_ERROR)
        return "read error at sample " + juce::String (position + juce::jmax ((sf_count_t) 0, got)) + " (" + juce::String (sf_strerror (file)).replace ("Error : ", "").trimCharactersAtEnd (".") + "; the file is damaged or cut short)";
    if (got != numFrames)
        return "the audio ends at sample " + juce::String (position + juce::jmax ((sf_count_t) 0, got)) + ", its header declares " + juce::String (length) + " (truncated or damaged)";

    for (int ch = 0; ch < numChannels; ++ch)
    {
        // De-interleaving steps by the channel count: with two channels, channel 1 takes elements
        // 1, 3, 5 and so on.
        const float* src = interleaved.data() + ch;
        float* dst = channels[ch];
        for (int i = 0; i < numFrames; ++i)
            dst[i] = src[(size_t) i * (size_t) numChannels];
    }
    position += numFrames;
    return {};
}

juce::String probe (const juce::File& file, InputInfo& info)
{
    juce::String error;
    auto reader = InputReader::open (file, info, error);
    // The reader is opened only to fill info and is closed again at once; an empty result means
    // the file can be read.
    return reader == nullptr ? error : juce::String();
}

namespace
{
    constexpr juce::uint32 wavSpeakerBits = 0x3ffff;   // front left ... top back right

    int countBits (juce::uint32 v)
    {
        int n = 0;
        // Each pass clears the lowest set bit, so 0x33 takes four passes.
        for (; v != 0; v &= v - 1)
            ++n;
        return n;
    }

    // The speakers a WAV output declares: the input's own mask where JUCE's writer can reproduce it,
    // otherwise none (a plain header), never a mask the input did not have.
    juce::AudioChannelSet wavLayoutFor (const InputInfo& input, juce::StringArray& notes)
    {
        // A missing or zero mask gives a plain header with no note; a present mask is kept only if
        // all its bits are speaker bits and it names one speaker per channel, so 0x3 with two
        // channels gives left and right, while 0x3 with six channels adds a note and no mask.
        if (input.channelMask.has_value() && *input.channelMask != 0)
        {
            const auto mask = *input.channelMask;
            if ((mask & ~wavSpeakerBits) == 0 && countBits (mask) == input.numChannels)
            {
                juce::AudioChannelSet set;
                for (int bit = 0; bit < 18; ++bit)
                    if ((mask >> bit) & 1u)
                        set.addChannel (static_cast<juce::AudioChannelSet::ChannelType> (bit + 1));   // JUCE's types follow the WAV bits
                return set;
            }

            notes.add ("the input's channel mask 0x" + juce::String::toHexString ((juce::int64) mask) + " does not name " + juce::String (input.numChannels) + " speakers; the output has none");
        }
        return juce::AudioChannelSet::discreteChannels (input.numChannels);
    }
}   // namespace

juce::String chooseOutputFormat (juce::AudioFormatManager& manager, const InputInfo& input,
                                 const juce::File& output, int requestedBits, OutputFormat& result)
{
    // Returns an error text or empty; result is reset first so a failure leaves no partial choice
    // behind.
    result = {};
    auto* format = manager.findFormatForFileExtension (output.getFileExtension());
    if (format == nullptr)
        return "cannot tell the output format from the name " + output.getFileName().quoted() + " (use .wav, .aif, .aiff or .flac)";

    result.format = format;
    result.formatName = shortFormatName (*format);
    const bool isWav = result.formatName == "WAV";
    const auto depths = format->getPossibleBitDepths();

    // JUCE writes 32-bit WAV as float, and AIFF and FLAC only as integers of up to 24 bits.
    auto canWrite = [&] (int bits, bool isFloat)
    {
        if (bits == 32)
            return isWav && isFloat;
        return depths.contains (bits) && ! isFloat;
    };

    // A requested depth of 32 always means float and any other means integer; the refusal lists
    // the format's depths of 16 and above, showing 32 as "32f".
    if (requestedBits != 0)
    {
        result.bits = requestedBits;
        result.isFloat = requestedBits == 32;
        if (! canWrite (result.bits, result.isFloat))
        {
            juce::StringArray choices;
            for (auto d : depths)
                if (d >= 16)
                    choices.add (d == 32 ? "32f" : juce::String (d));
            return "--bits " + juce::String (requestedBits == 32 ? "32f" : juce::String (requestedBits)) + ": " + result.formatName + " output holds " + choices.joinIntoString (" or ") + " bits";
        }
    }
    else if (canWrite (input.bits, input.isFloat))
    {
        result.bits = input.bits;
        result.isFloat = input.isFloat;
    }
    else
    {
        // The input's depth cannot be written: 32-bit integer input into WAV becomes 32-bit float;
        // otherwise the first listed depth at or above the input's (below 32) is taken, or the
        // last listed depth when none is, capped at 24, so 64-bit float into AIFF falls back to at
        // most 24-bit integer.
        if (isWav && input.bits == 32)
        {
            result.bits = 32;
            result.isFloat = true;
        }
        else
        {
            int best = depths.getLast();
            for (auto d : depths)
                if (d >= input.bits && d < 32)
                {
                    best = d;
                    break;
                }
            result.bits = juce::jmin (best, 24);
            result.isFloat = false;
        }
        result.notes.add (sampleFormatName (input.bits, input.isFloat) + " input written as " + sampleFormatName (result.bits, result.isFloat) + " (" + result.formatName + " output cannot hold " + sampleFormatName (input.bits, input.isFloat) + ")");
    }

    // libFLAC encodes at most 8 channels.
    if (result.formatName == "FLAC" && input.numChannels > 8)
        return "FLAC holds at most 8 channels, the input has " + juce::String (input.numChannels) + " (write WAV or AIFF)";

    // The channel set is used only by the WAV writer; the other formats are given a plain channel
    // count.
    if (isWav)
        result.wavLayout = wavLayoutFor (input, result.notes);
    else
        result.wavLayout = juce::AudioChannelSet::discreteChannels (input.numChannels);

    return {};
}

//==============================================================================
AtomicWriter::AtomicWriter() = default;

AtomicWriter::~AtomicWriter()
{
    // The writer finishes into the temporary file, which the TemporarySibling then removes.
    writer.reset();
    temp.reset();
}

juce::String AtomicWriter::open (const juce::File& target, const OutputFormat& format, double sampleRate,
                                 int numChannels, int maxBlockSize)
{
    // A failure leaves writer null, so write then returns false and commit reports that nothing
    // was written.
    jassert (format.format != nullptr && numChannels > 0 && maxBlockSize > 0);

    temp = std::make_unique<TemporarySibling>();
    if (auto e = temp->create (target); e.isNotEmpty())
        return e;

    // The unique_ptr keeps the stream until a writer exists, so a failed createWriterFor leaves it
    // to be freed here.
    auto stream = temp->createStream();
    juce::AudioFormatWriter* w = nullptr;
    if (format.formatName == "WAV")
        w = format.format->createWriterFor (stream.get(), sampleRate, format.wavLayout, format.bits, {}, 0);
    else
        w = format.format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, format.bits, {}, 0);

    if (w == nullptr)
    {
        temp->discard();
        return format.formatName + " cannot store " + juce::String (numChannels) + " channels of " + sampleFormatName (format.bits, format.isFloat) + " at " + juce::String (sampleRate) + " Hz";
    }

    stream.release();   // the writer owns it now
    writer.reset (w);

    bits = format.bits;
    isFloat = format.isFloat;
    clippedSamples = 0;

    // Integer output needs scratch buffers; the extra pointer stays null because JUCE's integer
    // write takes a null-terminated array of channel pointers.
    if (! isFloat)
    {
        scratch.assign ((size_t) numChannels, std::vector<int> ((size_t) maxBlockSize));
        scratchPointers.assign ((size_t) numChannels + 1, nullptr);
        for (size_t ch = 0; ch < scratch.size(); ++ch)
            scratchPointers[ch] = scratch[ch].data();
    }
    return {};
}

bool AtomicWriter::write (const float* const* channels, int numSamples)
{
    if (writer == nullptr)
        return false;
    // A count of zero or less writes nothing and reports success.
    if (numSamples <= 0)
        return true;

    if (isFloat)
        return writer->writeFromFloatArrays (channels, (int) writer->getNumChannels(), numSamples);

    // Rounded to the nearest step of the output's depth, then left-aligned in 32 bits as JUCE's
    // writers expect. (JUCE's own float conversion truncates when it narrows, which moves full-scale
    // samples by one step, so an untouched file would not come back bit for bit.)
    jassert (numSamples <= (int) scratch.front().size());
    // For 16 bits the scale is 32768, the range -32768 to 32767 and the shift 16; a sample of 1.0
    // becomes 32768, is counted as clipped and is stored as 32767 shifted left by 16.
    const double scale = (double) (1 << (bits - 1));
    const double lo = -scale, hi = scale - 1.0;
    const int shift = 32 - bits;

    for (size_t ch = 0; ch < scratch.size(); ++ch)
    {
        const float* src = channels[ch];
        int* dst = scratch[ch].data();

        const auto range = juce::FloatVectorOperations::findMinAndMax (src, numSamples);
        // A block that is entirely zero is not dithered, so digital silence stays exact silence.
        const bool ditherThis = dither && ! (range.getStart() == 0.0f && range.getEnd() == 0.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            const double x = (double) src[i];
            double q = 0.0;   // NaN writes silence
            if (! std::isnan (x))
            {
                q = std::nearbyint (x * scale);
                // Clipping is counted on the signal itself; the dither's own last step is not.
                if (q < lo || q > hi)
                    ++clippedSamples;

                if (ditherThis)
                {
                    // xorshift64*: its two 32-bit halves are two independent uniform values.
                    noiseState ^= noiseState >> 12;
                    noiseState ^= noiseState << 25;
                    noiseState ^= noiseState >> 27;
                    const auto r = noiseState * 0x2545f4914f6cdd1dull;
                    // Each half scaled by 2^-32 is uniform in [0, 1); their sum minus one is
                    // triangular noise of up to one step either way.
                    const double tpdf = (double) (r >> 32) * 0x1p-32 + (double) (r & 0xffffffffu) * 0x1p-32 - 1.0;
                    // The dithered value is rounded again from the original sample, after clipping
                    // has already been judged on the undithered value.
                    q = std::nearbyint (x * scale + tpdf);
                }
                q = juce::jlimit (lo, hi, q);
            }
            // The product is taken in 64 bits, so -32768 times 65536 yields INT_MIN exactly
            // instead of shifting a negative value.
            dst[i] = (int) ((juce::int64) q * ((juce::int64) 1 << shift));
        }
    }

    return writer->write (scratchPointers.data(), numSamples);
}

juce::String AtomicWriter::describeWriteFailure() const
{
    // Without a temporary file, open never got as far as creating one.
    if (temp == nullptr)
        return "nothing was written";
    return temp->describeWriteError();
}

juce::String AtomicWriter::commit()
{
    if (writer == nullptr || temp == nullptr)
        return "nothing was written";

    // The writer must be destroyed before the commit, or the target would receive an unfinished
    // header.
    writer.reset();   // finishes the header into the temporary file
    return temp->commit();
}

juce::String writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    // The whole block goes into a temporary sibling first, and only commit puts it in the target's
    // place.
    TemporarySibling temp;
    if (auto e = temp.create (target); e.isNotEmpty())
        return e;
    temp.createStream()->write (data.getData(), data.getSize());
    return temp.commit();
}
}   // namespace AudioFileIO
