#include "AudioFileIO.h"

#include <cmath>

namespace AudioFileIO
{
void registerFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
}

juce::String shortFormatName (const juce::AudioFormat& format)
{
    return format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
}

juce::String sampleFormatName (int bits, bool isFloat)
{
    // 32 bits are float unless said otherwise, as the outputs and most tools have them.
    if (bits == 32 && ! isFloat)
        return "32-bit integer";
    return juce::String (bits) + (isFloat ? "-bit float" : "-bit");
}

std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& manager, const juce::File& file,
                                                     juce::String& error)
{
    if (file.isDirectory())
    {
        error = "is a directory, not an audio file";
        return {};
    }
    if (! file.existsAsFile())
    {
        error = "no such file";
        return {};
    }

    auto stream = file.createInputStream();
    if (stream == nullptr || stream->failedToOpen())
    {
        error = "cannot open the file for reading";
        return {};
    }

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        error = "not a readable WAV, AIFF or FLAC file";
        return {};
    }
    if (reader->numChannels < 1 || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
    {
        error = "the file's header describes no playable audio";
        return {};
    }
    return reader;
}

juce::String probe (juce::AudioFormatManager& manager, const juce::File& file, InputInfo& info)
{
    juce::String error;
    auto reader = openReader (manager, file, error);
    if (reader == nullptr)
        return error;

    info.file = file;
    info.formatName = reader->getFormatName().upToFirstOccurrenceOf (" ", false, false);
    info.sampleRate = reader->sampleRate;
    info.numChannels = (int) reader->numChannels;
    info.numSamples = reader->lengthInSamples;
    info.bits = (int) reader->bitsPerSample;
    info.isFloat = reader->usesFloatingPointData;
    info.channelMask.reset();

    // JUCE's WAV reader puts the dwChannelMask of a WAVE_FORMAT_EXTENSIBLE header in the metadata.
    const auto maskText = reader->metadataValues.getValue ("ChannelMask", {});
    if (maskText.isNotEmpty())
        info.channelMask = (juce::uint32) (maskText.getLargeIntValue() & 0xffffffff);

    return {};
}

namespace
{
    constexpr juce::uint32 wavSpeakerBits = 0x3ffff; // front left ... top back right

    int countBits (juce::uint32 v)
    {
        int n = 0;
        for (; v != 0; v &= v - 1)
            ++n;
        return n;
    }

    // The speakers a WAV output declares: the input's own mask where JUCE's writer can reproduce it,
    // otherwise none (a plain header), never a mask the input did not have.
    juce::AudioChannelSet wavLayoutFor (const InputInfo& input, juce::StringArray& notes)
    {
        if (input.channelMask.has_value() && *input.channelMask != 0)
        {
            const auto mask = *input.channelMask;
            if ((mask & ~wavSpeakerBits) == 0 && countBits (mask) == input.numChannels)
            {
                juce::AudioChannelSet set;
                for (int bit = 0; bit < 18; ++bit)
                    if ((mask >> bit) & 1u)
                        set.addChannel (static_cast<juce::AudioChannelSet::ChannelType> (bit + 1)); // JUCE's types follow the WAV bits
                return set;
            }

            notes.add ("the input's channel mask 0x" + juce::String::toHexString ((juce::int64) mask) + " does not name " + juce::String (input.numChannels) + " speakers; the output has none");
        }
        return juce::AudioChannelSet::discreteChannels (input.numChannels);
    }
} // namespace

juce::String chooseOutputFormat (juce::AudioFormatManager& manager, const InputInfo& input,
                                 const juce::File& output, int requestedBits, OutputFormat& result)
{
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

    if (isWav)
        result.wavLayout = wavLayoutFor (input, result.notes);
    else
        result.wavLayout = juce::AudioChannelSet::discreteChannels (input.numChannels);

    return {};
}

juce::String describeUnwritable (const juce::File& target)
{
    const auto dir = target.getParentDirectory();
    if (! dir.exists())
        return "cannot write " + target.getFullPathName() + ": directory " + dir.getFullPathName() + " does not exist";
    if (! dir.isDirectory())
        return "cannot write " + target.getFullPathName() + ": " + dir.getFullPathName() + " is not a directory";
    if (target.isDirectory())
        return "cannot write " + target.getFullPathName() + ": it is a directory";
    return "cannot write " + target.getFullPathName() + ": no permission, or the disk is full";
}

//==============================================================================
AtomicWriter::~AtomicWriter()
{
    // The writer must let go of the temporary file before the TemporaryFile deletes it.
    writer.reset();
    temp.reset();
}

juce::String AtomicWriter::open (const juce::File& target, const OutputFormat& format, double sampleRate,
                                 int numChannels, int maxBlockSize)
{
    jassert (format.format != nullptr && numChannels > 0 && maxBlockSize > 0);

    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return describeUnwritable (target);

    temp = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);

    std::unique_ptr<juce::OutputStream> stream;
    {
        auto fileStream = temp->getFile().createOutputStream();
        if (fileStream == nullptr || fileStream->failedToOpen())
            return describeUnwritable (target);
        stream = std::move (fileStream);
    }

    juce::AudioFormatWriter* w = nullptr;
    if (format.formatName == "WAV")
        w = format.format->createWriterFor (stream.get(), sampleRate, format.wavLayout, format.bits, {}, 0);
    else
        w = format.format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, format.bits, {}, 0);

    if (w == nullptr)
        return format.formatName + " cannot store " + juce::String (numChannels) + " channels of " + sampleFormatName (format.bits, format.isFloat) + " at " + juce::String (sampleRate) + " Hz";

    stream.release(); // the writer owns it now
    writer.reset (w);

    bits = format.bits;
    isFloat = format.isFloat;
    clippedSamples = 0;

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
    if (numSamples <= 0)
        return true;

    if (isFloat)
        return writer->writeFromFloatArrays (channels, (int) writer->getNumChannels(), numSamples);

    // Rounded to the nearest step of the output's depth, then left-aligned in 32 bits as JUCE's
    // writers expect. (JUCE's own float conversion truncates when it narrows, which moves full-scale
    // samples by one step, so an untouched file would not come back bit for bit.)
    jassert (numSamples <= (int) scratch.front().size());
    const double scale = (double) (1 << (bits - 1));
    const double lo = -scale, hi = scale - 1.0;
    const int shift = 32 - bits;

    for (size_t ch = 0; ch < scratch.size(); ++ch)
    {
        const float* src = channels[ch];
        int* dst = scratch[ch].data();
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = (double) src[i];
            double q = 0.0; // NaN writes silence
            if (! std::isnan (x))
            {
                q = std::nearbyint (x * scale);
                if (q < lo)
                {
                    q = lo;
                    ++clippedSamples;
                }
                else if (q > hi)
                {
                    q = hi;
                    ++clippedSamples;
                }
            }
            dst[i] = (int) ((juce::int64) q * ((juce::int64) 1 << shift));
        }
    }

    return writer->write (scratchPointers.data(), numSamples);
}

juce::String AtomicWriter::commit()
{
    if (writer == nullptr || temp == nullptr)
        return "nothing was written";

    writer.reset(); // finishes the header and closes the file

    if (! temp->overwriteTargetFileWithTemporary())
        return describeUnwritable (temp->getTargetFile());

    return {};
}

juce::String writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data)
{
    if (target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return describeUnwritable (target);

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            return describeUnwritable (target);
        if (! stream->write (data.getData(), data.getSize()))
            return describeUnwritable (target);
        stream->flush();
        if (stream->getStatus().failed())
            return describeUnwritable (target);
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return describeUnwritable (target);
    return {};
}
} // namespace AudioFileIO
