/*
 * Checks an audio file's header from an open descriptor before any decoder reads it, returning a
 * one-line reason or an empty string and filling Facts along the way. check reads the first twelve
 * bytes and dispatches on them: RIFF or RF64 with WAVE goes to checkWav, FORM with AIFF or AIFC
 * goes to checkAiff, and fLaC goes to checkFlac, after any ID3v2 tag has been skipped. The WAV and
 * AIFF walkers step chunk by chunk through Bytes, whose reads never go past the given size. Each
 * hands its format chunk to a per-format checker that applies checkChannelCount, checkSampleRate
 * and checkIntegerBits. On a refusal, Facts can still hold values that were set before the failing
 * test.
 */
#include "HeaderCheck.h"

#include "ChannelMapping.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace HeaderCheck
{
namespace
{
    /** Bounded reads at absolute offsets; nothing is read past the file's end. */
    struct Bytes
    {
        int fd;
        juce::int64 size;

        bool read (juce::int64 offset, void* dest, size_t n) const
        {
            // The read is refused up front when any part of offset to offset+n lies outside the
            // file, so a chunk size taken from the header can never steer a read beyond the end.
            if (offset < 0 || offset + (juce::int64) n > size)
                return false;
            auto* p = static_cast<char*> (dest);
            while (n > 0)
            {
                // pread may return fewer bytes than asked, so the loop keeps reading from the
                // advanced offset. A return of 0, meaning the end came early, or of -1 ends the
                // loop as a failure.
                const auto got = ::pread (fd, p, n, (off_t) offset);
                if (got <= 0)
                    return false;
                p += got;
                n -= (size_t) got;
                offset += got;
            }
            return true;
        }
    };

    // Little-endian assembly: the bytes 0x34 0x12 give 0x1234. le32 and le64 each build on two
    // halves, low half first.
    juce::uint32 le16 (const unsigned char* p)
    {
        return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8);
    }
    juce::uint32 le32 (const unsigned char* p)
    {
        return le16 (p) | ((juce::uint32) le16 (p + 2) << 16);
    }
    juce::uint64 le64 (const unsigned char* p)
    {
        return (juce::uint64) le32 (p) | ((juce::uint64) le32 (p + 4) << 32);
    }
    // Big-endian, the order AIFF stores its fields in: the bytes 0x12 0x34 give 0x1234.
    juce::uint32 be16 (const unsigned char* p)
    {
        return ((juce::uint32) p[0] << 8) | (juce::uint32) p[1];
    }
    juce::uint32 be32 (const unsigned char* p)
    {
        return (be16 (p) << 16) | be16 (p + 2);
    }

    // Exactly four bytes are compared, so IDs such as "fmt " must keep their trailing space.
    bool is (const unsigned char* p, const char* id)
    {
        return std::memcmp (p, id, 4) == 0;
    }

    /** A chunk ID as it can be printed: 'LIST', or its bytes in hex when they are not text. */
    juce::String idText (const unsigned char* p)
    {
        // Any byte outside 32..126 switches the whole ID to hex, so a damaged ID never puts
        // control characters into a message.
        for (int i = 0; i < 4; ++i)
            if (p[i] < 32 || p[i] > 126)
                return "0x" + juce::String::toHexString (p, 4, 0);
        return "'" + juce::String::fromUTF8 (reinterpret_cast<const char*> (p), 4) + "'";
    }

    juce::String sampleFormats()
    {
        return "8 to 32-bit integer or 32/64-bit float samples are read";
    }

    // No real file needs more chunks before its audio than this; a file of nothing but tiny chunks
    // would otherwise cost one read per eight bytes.
    constexpr int maxChunksBeforeAudio = 4096;

    // declared is capped at INT64_MAX so that a 64-bit RF64 size prints as a signed number, and a
    // negative available prints as 0.
    juce::String pastTheEnd (const unsigned char* id, juce::uint64 declared, juce::int64 available)
    {
        return "its " + idText (id) + " chunk declares " + juce::String ((juce::int64) juce::jmin (declared, (juce::uint64) INT64_MAX)) + " bytes but only " + juce::String (juce::jmax ((juce::int64) 0, available)) + " follow in the file (truncated or damaged)";
    }

    /** Integer PCM held in containers of containerBytes: the samples are read exactly when they fill
        their container's top bits (12 in 16, 20 in 24) as the formats prescribe. */
    juce::String checkIntegerBits (int bits, int containerBytes, bool mayBeNarrower)
    {
        // Containers of 1 to 4 bytes are accepted, with bits from 8 up to the container's width;
        // without mayBeNarrower the samples must also reach into the top byte. For example, 20
        // bits in 3 bytes passes (20 > 16) and 12 in 2 passes (12 > 8), but 8 in 2 is refused
        // unless mayBeNarrower is set.
        if (containerBytes < 1 || containerBytes > 4 || bits < 8 || bits > containerBytes * 8 || (! mayBeNarrower && bits <= (containerBytes - 1) * 8))
            return "the header declares " + juce::String (bits) + "-bit integer samples" + (containerBytes >= 1 && containerBytes <= 8 ? " in " + juce::String (containerBytes * 8) + "-bit words" : juce::String()) + ", which cannot be read exactly (" + sampleFormats() + ")";
        return {};
    }

    //==============================================================================
    juce::String checkWavFormat (const unsigned char* f, juce::uint32 size, Facts& facts)
    {
        // f is the fmt body, zero-filled to 40 bytes by the caller, so the fields at fixed offsets
        // are read without further bounds checks.
        auto tag = le16 (f);
        const auto channels = le16 (f + 2);
        const auto rate = le32 (f + 4);
        const auto blockAlign = le16 (f + 12);
        const auto bits = (int) le16 (f + 14);

        // Channels are checked before the modulo below, which therefore never divides by zero.
        if (auto e = checkChannelCount (channels); e.isNotEmpty())
            return e;
        if (auto e = checkSampleRate (rate); e.isNotEmpty())
            return e;

        facts.numChannels = (int) channels;
        facts.sampleRate = (double) rate;

        int validBits = bits;
        const bool extensible = tag == 0xfffe;
        if (extensible)
        {
            // The extension needs 40 bytes: the valid bits sit at offset 18, the channel mask at
            // 20 and the sub-format GUID at 24.
            if (size < 40)
                return "its WAVE_FORMAT_EXTENSIBLE header is cut short";
            validBits = (int) le16 (f + 18);
            // A valid-bits value of 0 is taken to mean the full container, so the declared bits
            // are used instead.
            if (validBits == 0)
                validBits = bits;
            facts.channelMask = le32 (f + 20);
            tag = le16 (f + 24);   // the sub-format GUID starts with the format tag
        }

        // blockAlign must be a whole number of bytes per channel. A value of 6 with 2 channels
        // gives 3-byte containers, while 5 with 2 channels is refused.
        if (blockAlign == 0 || blockAlign % channels != 0)
            return "its block size " + juce::String (blockAlign) + " does not hold " + juce::String (channels) + " channels of whole samples";
        const int containerBytes = (int) (blockAlign / channels);

        // Tag 1 is integer PCM and tag 3 is IEEE float, whether given directly or through the
        // extensible sub-format.
        if (tag == 1)
        {
            // In the extensible form the bits field names the container, so it must equal
            // containerBytes * 8, for example 24 for a 3-byte word carrying 20 valid bits.
            if (extensible && bits != containerBytes * 8)
                return "its sample words of " + juce::String (bits) + " bits do not match its block size";
            if (auto e = checkIntegerBits (validBits, containerBytes, extensible); e.isNotEmpty())
                return e;
            facts.bits = validBits;
            facts.isFloat = false;
        }
        else if (tag == 3)
        {
            // Float is accepted only as 32 bits in 4-byte words or 64 bits in 8-byte words;
            // validBits plays no part here.
            if (! ((bits == 32 && containerBytes == 4) || (bits == 64 && containerBytes == 8)))
                return "the header declares " + juce::String (bits) + "-bit float samples in " + juce::String (containerBytes * 8) + "-bit words, which cannot be read (" + sampleFormats() + ")";
            facts.bits = bits;
            facts.isFloat = true;
        }
        else
        {
            return "its sample format 0x" + juce::String::toHexString ((int) tag).paddedLeft ('0', 4) + " is neither integer PCM nor float (" + sampleFormats() + ")";
        }
        return {};
    }

    // head has already been matched by check, so anything not starting with RIFF is RF64. The walk
    // starts at offset 12 and returns at the first data chunk; no chunk after it is read.
    juce::String checkWav (const Bytes& file, const unsigned char* head, Facts& facts)
    {
        const bool rf64 = ! is (head, "RIFF");
        facts.container = rf64 ? "RF64" : "WAV";

        juce::uint64 rf64DataSize = 0;
        bool haveFormat = false;
        juce::uint32 blockAlign = 0;
        juce::int64 pos = 12;

        for (int count = 0;; ++count)
        {
            if (count > maxChunksBeforeAudio)
                return "it has more than " + juce::String (maxChunksBeforeAudio) + " chunks before its audio";

            unsigned char chunk[8];
            // Running out of file before a data chunk means refusal, and the message depends on
            // whether fmt was seen.
            if (! file.read (pos, chunk, 8))
                return haveFormat ? "it has no data chunk (no audio)" : "it has no fmt chunk (not a complete WAV header)";

            juce::uint64 size = le32 (chunk + 4);
            const juce::int64 body = pos + 8;
            const juce::int64 available = file.size - body;

            // RF64 requires ds64 as its first chunk. Bytes 8 to 15 of its body hold the 64-bit
            // data size, which replaces a data chunk's 32-bit size of 0xffffffff.
            if (rf64 && count == 0)
            {
                if (! is (chunk, "ds64") || size < 24 || (juce::int64) size > available)
                    return "its RF64 header has no complete ds64 chunk";
                unsigned char ds64[24];
                file.read (body, ds64, 24);
                rf64DataSize = le64 (ds64 + 8);
            }

            // data is handled before the general size test because its size may first have to be
            // replaced by the ds64 value.
            if (is (chunk, "data"))
            {
                if (rf64 && size == 0xffffffff)
                    size = rf64DataSize;
                if (! haveFormat)
                    return "its data chunk comes before its fmt chunk";
                if (size > (juce::uint64) juce::jmax ((juce::int64) 0, available))
                    return pastTheEnd (chunk, size, available);
                // blockAlign is nonzero here, because checkWavFormat refused 0. A trailing partial
                // frame is dropped: 1000 bytes at blockAlign 6 give 166 frames.
                facts.numFrames = (juce::int64) (size / blockAlign);
                return {};
            }

            // Every other chunk before the audio must fit in the file, even when it would only be
            // skipped.
            if (size > (juce::uint64) juce::jmax ((juce::int64) 0, available))
                return pastTheEnd (chunk, size, available);

            if (is (chunk, "fmt "))
            {
                if (haveFormat)
                    return "it has two fmt chunks";
                if (size < 16)
                    return "its fmt chunk is cut short";
                // The zero fill covers fmt chunks shorter than 40 bytes. The true size is passed
                // on so that a short extensible header is refused.
                unsigned char fmt[40] = {};
                file.read (body, fmt, (size_t) juce::jmin ((juce::uint64) 40, size));
                if (auto e = checkWavFormat (fmt, (juce::uint32) size, facts); e.isNotEmpty())
                    return e;
                // blockAlign is kept for the data chunk's frame count, which may come several
                // chunks later.
                blockAlign = le16 (fmt + 12);
                haveFormat = true;
            }

            // Chunks are padded to an even length: a 7-byte body is followed by one pad byte, so
            // the next header starts at body + 8.
            pos = body + (juce::int64) size + (juce::int64) (size & 1);
        }
    }

    //==============================================================================
    /** The IEEE 754 80-bit extended number AIFF gives its sample rate in; 0 where it is no rate. */
    double extendedToDouble (const unsigned char* p)
    {
        // A set sign bit means a negative value, which is no rate. It yields 0, which
        // checkSampleRate refuses.
        if (p[0] & 0x80)
            return 0.0;
        // The exponent is biased by 16383 and the mantissa carries an explicit leading bit, so
        // value = mantissa * 2^(exponent - 63). For 44100 Hz the exponent field is 16398, which
        // gives 15, and the mantissa is 0xAC44 shifted left by 48, so the result is 0xAC44 =
        // 44100.
        const int exponent = (int) (((p[0] & 0x7f) << 8) | p[1]) - 16383;
        juce::uint64 mantissa = 0;
        for (int i = 0; i < 8; ++i)
            mantissa = (mantissa << 8) | p[2 + i];
        // Rather than computing a huge value, the function returns 1.0e300, which checkSampleRate
        // refuses.
        if (exponent > 62)
            return 1.0e300;
        return std::ldexp ((double) mantissa, exponent - 63);
    }

    juce::String checkAiffCommon (const unsigned char* c, juce::uint32 size, bool aifc, Facts& facts, int& bytesPerFrame)
    {
        // c holds the COMM body zero-filled to 22 bytes: channels, then frames, then bits, then
        // the 80-bit rate at offset 8; AIFF-C adds the compression ID at offset 18.
        const auto channels = be16 (c);
        const auto frames = be32 (c + 2);
        const int bits = (int) be16 (c + 6);
        const double rate = extendedToDouble (c + 8);

        if (auto e = checkChannelCount (channels); e.isNotEmpty())
            return e;
        if (auto e = checkSampleRate (rate); e.isNotEmpty())
            return e;

        juce::String compression = "NONE";
        if (aifc)
        {
            if (size < 22)
                return "its AIFF-C COMM chunk is cut short";
            compression = juce::String::fromUTF8 (reinterpret_cast<const char*> (c + 18), 4);
        }

        int containerBytes = 0;
        // NONE and twos are big-endian integer and sowt is little-endian integer. These three are
        // matched case-sensitively, while the float IDs are matched ignoring case.
        if (compression == "NONE" || compression == "twos" || compression == "sowt")
        {
            // The declared bits are rounded up to whole bytes, so 12 bits take 2 bytes and 20 take
            // 3. Here checkIntegerBits therefore refuses only widths below 8 or above 32.
            containerBytes = (bits + 7) / 8;
            if (auto e = checkIntegerBits (bits, containerBytes, false); e.isNotEmpty())
                return e;
            facts.isFloat = false;
        }
        else if (compression.equalsIgnoreCase ("fl32") || compression.equalsIgnoreCase ("fl64"))
        {
            // For float the declared bits are not used; facts.bits reports the container width
            // instead.
            containerBytes = compression.endsWith ("32") ? 4 : 8;
            facts.isFloat = true;
        }
        else
        {
            // Non-alphanumeric bytes are stripped so that the ID can be printed.
            return "its AIFF-C compression '" + compression.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ") + "' is not supported (" + sampleFormats() + ")";
        }

        facts.numChannels = (int) channels;
        facts.sampleRate = rate;
        facts.bits = facts.isFloat ? containerBytes * 8 : bits;
        facts.numFrames = (juce::int64) frames;
        bytesPerFrame = containerBytes * (int) channels;
        return {};
    }

    // Unlike the WAV walk, this one goes on past SSND to the end of the file. It compares the
    // declared frame count with the sound data only after the walk.
    juce::String checkAiff (const Bytes& file, const unsigned char* head, Facts& facts)
    {
        facts.container = "AIFF";
        const bool aifc = is (head + 8, "AIFC");

        bool haveCommon = false, haveSound = false;
        int bytesPerFrame = 0;
        juce::int64 soundBytes = 0;
        juce::int64 pos = 12;

        // The loop ends when fewer than 8 bytes remain, so each header read stays in bounds.
        for (int count = 0; pos + 8 <= file.size; ++count)
        {
            if (count > maxChunksBeforeAudio)
                return "it has more than " + juce::String (maxChunksBeforeAudio) + " chunks";

            unsigned char chunk[8];
            file.read (pos, chunk, 8);
            const juce::uint64 size = be32 (chunk + 4);
            const juce::int64 body = pos + 8;
            const juce::int64 available = file.size - body;

            if (size > (juce::uint64) juce::jmax ((juce::int64) 0, available))
            {
                // Metadata that runs off the end after everything needed is harmless; anything else is not.
                if (haveCommon && haveSound && ! is (chunk, "SSND") && ! is (chunk, "COMM"))
                    break;
                return pastTheEnd (chunk, size, available);
            }

            if (is (chunk, "COMM"))
            {
                if (haveCommon)
                    return "it has two COMM chunks";
                if (size < 18)
                    return "its COMM chunk is cut short";
                unsigned char c[22] = {};
                file.read (body, c, (size_t) juce::jmin ((juce::uint64) 22, size));
                if (auto e = checkAiffCommon (c, (juce::uint32) size, aifc, facts, bytesPerFrame); e.isNotEmpty())
                    return e;
                haveCommon = true;
            }
            else if (is (chunk, "SSND"))
            {
                if (haveSound)
                    return "it has two SSND chunks";
                unsigned char s[8];
                // SSND's body starts with a 32-bit offset and a 32-bit block size; only the offset
                // is used, as the number of bytes to skip before the first frame.
                if (size < 8 || ! file.read (body, s, 8))
                    return "its SSND chunk is cut short";
                const auto offset = be32 (s);
                // size is at least 8 here, so size - 8 cannot wrap. For example, size 4008 with
                // offset 8 leaves 3992 sound bytes.
                if (offset > size - 8)
                    return "its SSND chunk's offset points past the chunk";
                soundBytes = (juce::int64) (size - 8 - offset);
                haveSound = true;
            }

            pos = body + (juce::int64) size + (juce::int64) (size & 1);
        }

        if (! haveCommon)
            return "it has no COMM chunk (not a complete AIFF header)";
        if (! haveSound)
            return "it has no SSND chunk (no audio)";

        // For 2 channels of 16 bits, bytesPerFrame is 4, so 4000 sound bytes hold 1000 frames. A
        // COMM chunk claiming 1200 frames is refused, while one declaring fewer frames than are
        // held is accepted.
        const auto held = soundBytes / bytesPerFrame;
        if (facts.numFrames > held)
            return "its COMM chunk declares " + juce::String (facts.numFrames) + " frames but its SSND chunk holds " + juce::String (held) + " (truncated or damaged)";
        return {};
    }

    //==============================================================================
    juce::String checkFlac (const Bytes& file, juce::int64 start, Facts& facts)
    {
        facts.container = "FLAC";
        unsigned char b[4 + 4 + 34];
        // The first metadata block must be STREAMINFO: its type, in the low 7 bits of the header's
        // first byte, must be 0, and its 24-bit length must be at least 34.
        if (! file.read (start, b, sizeof (b)) || (b[4] & 0x7f) != 0 || ((b[5] << 16) | (b[6] << 8) | b[7]) < 34)
            return "its FLAC header has no complete STREAMINFO block";

        const unsigned char* s = b + 8;
        // From byte 10 of the body, STREAMINFO packs a 20-bit rate, 3 bits of channels minus one,
        // 5 bits of bits minus one and a 36-bit total sample count, so channels range from 1 to 8.
        const auto rate = ((juce::uint32) s[10] << 12) | ((juce::uint32) s[11] << 4) | ((juce::uint32) s[12] >> 4);
        const auto channels = ((s[12] >> 1) & 7) + 1;
        const auto bits = (((s[12] & 1) << 4) | (s[13] >> 4)) + 1;
        const auto frames = ((juce::int64) (s[13] & 0x0f) << 32) | (juce::int64) ((juce::uint32) s[14] << 24 | (juce::uint32) s[15] << 16 | (juce::uint32) s[16] << 8 | s[17]);

        if (auto e = checkChannelCount (channels); e.isNotEmpty())
            return e;
        if (auto e = checkSampleRate (rate); e.isNotEmpty())
            return e;
        if (bits != 8 && bits != 16 && bits != 24)
            return "the header declares " + juce::String ((int) bits) + "-bit FLAC samples (8, 16 and 24-bit FLAC is read)";

        facts.numChannels = (int) channels;
        facts.sampleRate = (double) rate;
        facts.bits = (int) bits;
        facts.isFloat = false;
        // A total of 0 means the count is not stated, and it is reported as -1.
        facts.numFrames = frames == 0 ? -1 : frames;
        return {};
    }
}   // namespace

juce::String checkChannelCount (juce::int64 numChannels)
{
    if (numChannels >= 1 && numChannels <= 16)
        return {};
    return "the header declares " + juce::String (numChannels) + " channels (the plug-in takes " + ChannelMapping::supportedChannelCounts() + ")";
}

juce::String checkSampleRate (double rate)
{
    if (rate >= minSampleRate && rate <= maxSampleRate)
        return {};
    // NaN fails both comparisons, so NaN, negative rates and rates of 1e12 or more all print as
    // "an absurd". Whole rates print without decimals, as in 96000, and others with three, as in
    // 44100.500.
    const auto text = ! (rate >= 0.0 && rate < 1.0e12) ? juce::String ("an absurd")
                      : rate == std::floor (rate)      ? juce::String ((juce::int64) rate)
                                                       : juce::String (rate, 3);
    return "the header declares a sample rate of " + text + " Hz (8000 to 768000 Hz are rendered)";
}

juce::String check (int fd, juce::int64 fileSize, Facts& facts)
{
    facts = {};
    const Bytes file { fd, fileSize };

    unsigned char head[12];
    // Every recognised format is identified from these 12 bytes, so a shorter file is refused
    // outright; an empty file gets its own message.
    if (! file.read (0, head, sizeof (head)))
        return fileSize == 0 ? "the file is empty" : "the file is too short for an audio header";

    if ((is (head, "RIFF") || is (head, "RF64")) && is (head + 8, "WAVE"))
        return checkWav (file, head, facts);

    if (is (head, "FORM") && (is (head + 8, "AIFF") || is (head + 8, "AIFC")))
        return checkAiff (file, head, facts);

    juce::int64 flacStart = 0;
    if (std::memcmp (head, "ID3", 3) == 0)
    {
        // An ID3v2 tag before the FLAC stream: a syncsafe size, and a footer when flagged.
        flacStart = 10 + (((juce::int64) (head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14) | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f));
        // Bit 4 of the flags byte marks a footer, which adds 10 more bytes. Size bytes 00 00 02 01
        // give (2 << 7) | 1 = 257, so the FLAC stream would start at 267, or at 277 with a footer.
        if (head[5] & 0x10)
            flacStart += 10;
        // The four bytes at the new start overwrite head, so the fLaC test below applies to the
        // stream after the tag.
        if (! file.read (flacStart, head, 4))
            return "its ID3 tag runs past the end of the file";
    }
    if (is (head, "fLaC"))
        return checkFlac (file, flacStart, facts);

    return "not a readable WAV, RF64, AIFF or FLAC file";
}
}   // namespace HeaderCheck
