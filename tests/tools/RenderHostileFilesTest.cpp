// The built renderer against files and paths from elsewhere: generated headers that lie, cut and
// damaged files, links, FIFOs, devices, full and read-only disks, and signals. Each case runs the
// real tool in a child process with a memory limit and a time limit.
#include <gtest/gtest.h>

#include "AudioFileIO.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using ByteVector = std::vector<unsigned char>;

//==============================================================================
/** Little- and big-endian fields, appended. */
struct Writer
{
    // Output in append order. Each appender returns *this, so one expression can build a whole
    // header, as wavFile and aiffFile do.
    ByteVector bytes;

    // Copies exactly four characters and ignores any terminator, so the argument must have at
    // least four, as in "fmt " with its trailing space.
    Writer& id (const char* fourCC)
    {
        bytes.insert (bytes.end(), fourCC, fourCC + 4);
        return *this;
    }
    // Writes the low n bytes of v, least significant first, and drops any higher bits: le (48000,
    // 4) gives 80 BB 00 00, and le (0x12345, 2) keeps only 45 23.
    Writer& le (juce::uint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes.push_back ((unsigned char) (v >> (8 * i)));
        return *this;
    }
    // The same bytes in the opposite order, most significant first: be (0x1234, 2) gives 12 34.
    // The AIFF fields use this order.
    Writer& be (juce::uint64 v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            bytes.push_back ((unsigned char) (v >> (8 * i)));
        return *this;
    }
    Writer& append (const ByteVector& more)
    {
        bytes.insert (bytes.end(), more.begin(), more.end());
        return *this;
    }
};

/** A WAV file whose every header field can be set, including to nonsense. */
struct WavSpec
{
    // A negative blockAlign is derived from channels and bits: 2 channels of 24 bits give 2 * 3 =
    // 6, and 20 bits give 3 bytes per channel. Any value of zero or more is written as it stands,
    // even if it disagrees with the other fields.
    int tag = 1, channels = 1, bits = 16, blockAlign = -1;   // -1: channels * whole bytes of bits
    juce::uint32 rate = 48000;
    // Used only to size the silent data when data is empty, so a case that supplies its own bytes
    // must keep frames consistent itself.
    int frames = 1000;
    ByteVector data;   // empty: frames of silence
    // Unset means the real byte count. Setting it lets the header declare more than the file
    // holds.
    std::optional<juce::uint32> dataSize;   // what the data chunk declares
    bool fmtAfterData = false;
    ByteVector chunkBeforeData;   // a whole chunk, placed between fmt and data
    int extensibleValidBits = 0;   // non-zero: WAVE_FORMAT_EXTENSIBLE with these valid bits
    bool rf64 = false;
    // Goes into the ds64 chunk as the data size when rf64 is set. The RIFF and data chunk sizes
    // are then written as 0xffffffff.
    juce::uint64 rf64DataSize = 0;
};

ByteVector wavFile (const WavSpec& s)
{
    // A file of 1 channel at 20 bits gets (20 + 7) / 8 = 3 bytes per frame. A file of 16 bits with
    // 65535 channels gets 131070.
    const int align = s.blockAlign >= 0 ? s.blockAlign : s.channels * ((s.bits + 7) / 8);
    Writer fmt;
    const bool extensible = s.extensibleValidBits != 0;
    // The fmt payload in field order: format tag, channels, rate, byte rate (rate * align), block
    // align, bits. When extensible, the tag field holds 0xfffe and the requested tag moves into
    // the extension.
    fmt.le (extensible ? 0xfffe : (juce::uint64) s.tag, 2).le ((juce::uint64) s.channels, 2).le (s.rate, 4).le ((juce::uint64) s.rate * (juce::uint64) align, 4).le ((juce::uint64) align, 2).le ((juce::uint64) s.bits, 2);
    // The 22-byte extension holds the valid bits, a zero channel mask, and the sub-format. The
    // sub-format is the requested tag followed by the fourteen fixed bytes given here, 16 bytes in
    // all.
    if (extensible)
        fmt.le (22, 2).le ((juce::uint64) s.extensibleValidBits, 2).le (0, 4).le ((juce::uint64) s.tag, 2).append ({ 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 });

    ByteVector data = s.data;
    // jmax stops a negative block align from turning into a huge size_t. A zero channel count or
    // zero frames gives an empty data chunk.
    if (data.empty())
        data.assign ((size_t) juce::jmax (0, align) * (size_t) s.frames, 0);

    Writer fmtChunk, dataChunk;
    fmtChunk.id ("fmt ").le (fmt.bytes.size(), 4).append (fmt.bytes);
    // The declared size may differ from the bytes that follow. This is how the datalong and
    // datapast cases lie.
    dataChunk.id ("data").le (s.rf64 ? 0xffffffffu : s.dataSize.value_or ((juce::uint32) data.size()), 4).append (data);
    // RIFF chunks are padded to an even length. The pad byte is not counted in the declared size.
    if (data.size() & 1)
        dataChunk.bytes.push_back (0);

    Writer body;
    body.id ("WAVE");
    // A 28-byte ds64 body: an 8-byte RIFF size of 0, the 8-byte data size, an 8-byte sample count
    // of 0 and a 4-byte table length of 0.
    if (s.rf64)
        body.id ("ds64").le (28, 4).le (0, 8).le (s.rf64DataSize, 8).le (0, 8).le (0, 4);
    // With fmt after data, chunkBeforeData is not written at all.
    if (s.fmtAfterData)
        body.append (dataChunk.bytes).append (fmtChunk.bytes);
    else
        body.append (fmtChunk.bytes).append (s.chunkBeforeData).append (dataChunk.bytes);

    Writer file;
    // The RIFF size counts the body, including "WAVE". For smallWav that is 4 + (8 + 16) + (8 +
    // 19200) = 19236, giving a file of 19244 bytes.
    file.id (s.rf64 ? "RF64" : "RIFF").le (s.rf64 ? 0xffffffffu : body.bytes.size(), 4).append (body.bytes);
    return file.bytes;
}

/** An AIFF (or AIFF-C) file whose every header field can be set. */
struct AiffSpec
{
    int channels = 1, bits = 16;
    double rate = 48000.0;
    juce::uint32 frames = 1000;   // what COMM declares
    // Lets the SSND chunk hold fewer frames than COMM declares, as in the frameslong case: 1000
    // held against 4294967295 declared.
    int framesHeld = -1;   // in SSND; -1: as declared
    bool withSound = true;
    const char* compression = nullptr;   // AIFF-C when set
    ByteVector data;   // empty: silence
};

// The 80-bit extended float of AIFF: a 2-byte exponent biased by 16383, then a 64-bit mantissa
// whose top bit is explicit. frexp gives a mantissa in [0.5, 1), so ldexp by 64 sets bit 63, and
// the exponent is lowered by one to match. 48000 = 0.732421875 * 2^16 becomes exponent 16398 and
// mantissa 0xBB80 followed by twelve zero hex digits.
ByteVector extended80 (double rate)
{
    Writer w;
    // Zero and negative rates give ten zero bytes. The rate0.aiff case relies on this.
    if (rate <= 0.0)
        return ByteVector (10, 0);
    int exponent = 0;
    const double mantissa = std::frexp (rate, &exponent);   // rate = mantissa * 2^exponent, 0.5 <= mantissa < 1
    w.be ((juce::uint64) (exponent - 1 + 16383), 2).be ((juce::uint64) std::ldexp (mantissa, 64), 8);
    return w.bytes;
}

ByteVector aiffFile (const AiffSpec& s)
{
    Writer comm;
    // The COMM body: channels (2 bytes), frame count (4), bits (2) and the 10-byte rate, 18 bytes
    // in all. AIFF-C appends the compression id and two zero bytes.
    comm.be ((juce::uint64) s.channels, 2).be (s.frames, 4).be ((juce::uint64) s.bits, 2).append (extended80 (s.rate));
    if (s.compression != nullptr)
        comm.id (s.compression).be (0, 2);

    Writer body;
    body.id (s.compression != nullptr ? "AIFC" : "AIFF").id ("COMM").be (comm.bytes.size(), 4).append (comm.bytes);
    if (s.withSound)
    {
        ByteVector data = s.data;
        if (data.empty())
            data.assign ((size_t) s.channels * (size_t) ((s.bits + 7) / 8) * (size_t) (s.framesHeld >= 0 ? (juce::uint32) s.framesHeld : s.frames), 0);
        // The declared SSND size adds 8 for the zero offset and block-size fields. The default
        // file therefore declares 2008, the number the cut.aiff case expects.
        body.id ("SSND").be (data.size() + 8, 4).be (0, 4).be (0, 4).append (data);
    }

    Writer file;
    // The FORM size counts the body, including the form type. COMM's 18-byte body is even, so no
    // pad is needed.
    file.id ("FORM").be (body.bytes.size(), 4).append (body.bytes);
    return file.bytes;
}

// Encodes seconds of 16-bit stereo at 48 kHz through the JUCE FLAC writer. The signal is a sine
// plus noise from a fixed seed, so every run produces the same bytes and the flip and cut offsets
// hit the same data.
ByteVector flacFile (int seconds)
{
    juce::MemoryBlock block;
    {
        juce::FlacAudioFormat flac;
        // The MemoryOutputStream writes into block. Passing false starts it at the block's
        // beginning instead of appending.
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> audio (2, 48000 * seconds);
        juce::Random random (5);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, 0.3f * std::sin (0.03f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }   // the writer finishes the stream info as it goes
    // The block is read only after the scope above has ended, so the writer's destruction has
    // already flushed the encoded stream into it.
    auto* p = static_cast<const unsigned char*> (block.getData());
    return ByteVector (p, p + block.getSize());
}

//==============================================================================
struct ChildRun
{
    // Also stays -1 when the pipes cannot be created, because runTool then returns a default
    // ChildRun. An exec failure shows as status 127.
    int status = -1;   // the exit status, or -1 when killed by a signal
    int signal = 0;
    bool timedOut = false;
    // Wall-clock time from fork to the end of draining, measured on the steady clock.
    double seconds = 0.0;
    std::string out, err;
};

// 256 << 20 = 268435456 bytes. It is applied as both the soft and the hard RLIMIT_AS.
constexpr rlim_t memoryLimit = 256u << 20;   // address space; a render of a small file needs a fraction of it

/** Runs the built tool with its address space limited, killing it after timeoutSeconds. whileRunning
    is called every few milliseconds with the child's pid. */
ChildRun runTool (const std::vector<std::string>& args, double timeoutSeconds = 10.0,
                  const std::function<void (pid_t)>& whileRunning = {})
{
    // The directory comes from the OLVEX_BINARY_DIR macro, so the test runs whatever tool that
    // build placed there.
    const auto tool = juce::File (OLVEX_BINARY_DIR).getChildFile ("olvex-render").getFullPathName().toStdString();
    // One worker thread, so the address space the limit allows does not depend on this machine's CPUs.
    std::vector<std::string> all { tool, "-j", "1" };
    all.insert (all.end(), args.begin(), args.end());
    // Pointers are taken only after all is complete. Growing the vector could move short strings
    // and leave dangling pointers.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these descriptors out of the executed tool. Only the copies that dup2 puts
    // on 1 and 2, which do not inherit the flag, survive execv.
    if (::pipe2 (outPipe, O_CLOEXEC) != 0 || ::pipe2 (errPipe, O_CLOEXEC) != 0)
        return {};

    const auto start = std::chrono::steady_clock::now();
    // In the child, the limit is set before execv so it applies to the tool from its first
    // instruction. If exec fails, _exit (127) skips the parent's atexit handlers and buffers.
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Soft and hard limits are equal, so the child cannot raise its own limit.
        rlimit limit { memoryLimit, memoryLimit };
        ::setrlimit (RLIMIT_AS, &limit);
        ::dup2 (outPipe[1], 1);
        ::dup2 (errPipe[1], 2);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (outPipe[1]);
    ::close (errPipe[1]);

    // The parent closed its write ends above; without that, the read ends would never see EOF.
    ChildRun run;
    // poll skips entries whose fd is negative. A drained pipe is marked this way instead of being
    // removed.
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    // open counts the pipes not yet at EOF. waitStatus is filled by whichever waitpid reaps the
    // child.
    int open = 2, waitStatus = 0;
    bool exited = false;
    // The loop ends only when the child is reaped and both pipes are at EOF. This keeps any
    // message written just before exit from being lost.
    while (! exited || open > 0)
    {
        ::poll (fds, 2, 5);
        for (int i = 0; i < 2; ++i)
        {
            // POLLHUP is included because a closed pipe with nothing left may report only a
            // hang-up. The read then returns 0 and the pipe is closed.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)))
            {
                char buffer[4096];
                const auto n = ::read (fds[i].fd, buffer, sizeof (buffer));
                // A read of 0 (EOF) or less (an error) retires the pipe, so a failing read cannot
                // spin the loop forever.
                if (n > 0)
                    (i == 0 ? run.out : run.err).append (buffer, (size_t) n);
                else
                {
                    ::close (fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        // WNOHANG lets the loop keep draining while the child runs. exited is set only once this
        // reaps it.
        if (! exited && ::waitpid (pid, &waitStatus, WNOHANG) == pid)
            exited = true;
        // whileRunning sees only a live, unreaped pid, so a signal it sends cannot land on a
        // reused process id.
        if (! exited && whileRunning)
            whileRunning (pid);

        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        // After SIGKILL the blocking waitpid reaps the child. Its status then reports the signal,
        // so signal becomes 9 and status stays -1.
        if (! exited && elapsed > timeoutSeconds)
        {
            run.timedOut = true;
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &waitStatus, 0);
            exited = true;
        }
    }
    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Exactly one of status and signal is set from the wait status; the other keeps its default.
    if (WIFEXITED (waitStatus))
        run.status = WEXITSTATUS (waitStatus);
    else if (WIFSIGNALED (waitStatus))
        run.signal = WTERMSIG (waitStatus);
    return run;
}

// Counts newline characters, so a single message with its newline counts 1, and one without a
// trailing newline counts 0.
int countLines (const std::string& text)
{
    return (int) std::count (text.begin(), text.end(), '\n');
}

/** Every name in a directory, hidden ones (the temporary files) included, with each file's bytes. */
std::map<std::string, std::string> snapshot (const juce::File& dir)
{
    // Not recursive, and links are not followed. A mounted tmpfs below dir shows only as "dir",
    // which is why the disk test checks its mounts separately.
    std::map<std::string, std::string> entries;
    for (const auto& e : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto f = e.getFile();
        struct stat st;
        std::string contents = "(special)";
        // Only regular files are read. Links, directories and anything else (FIFOs, devices) are
        // recorded by kind, so taking a snapshot never opens a FIFO or device.
        if (::lstat (f.getFullPathName().toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            // The byte count is appended to the contents, so a change in length shows even where
            // the text form of two contents would compare equal.
            contents = data.toString().toStdString() + "#" + std::to_string (data.getSize());
        }
        else if (S_ISLNK (st.st_mode))
            contents = "link";
        else if (S_ISDIR (st.st_mode))
            contents = "dir";
        // Keyed by name, so any file added, removed, rewritten or changed in kind makes two
        // snapshots differ.
        entries[f.getFileName().toStdString()] = contents;
    }
    return entries;
}

void writeBytes (const juce::File& file, const ByteVector& bytes)
{
    // Deleting first means no earlier file at that name is reused. create then gives a zero-length
    // file, which is how the empty.wav case gets an empty input.
    file.deleteFile();
    // An ASSERT in this void helper returns only from the helper, and the calling test goes on
    // running.
    ASSERT_TRUE (file.create().wasOk()) << file.getFullPathName();
    if (! bytes.empty())
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
    }
}

class RenderHostile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A random name under the temp directory keeps tests and parallel runs apart. The ASSERT
        // stops a test whose directory could not be made.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("olvex-hostile-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (dir.createDirectory());
    }

    void TearDown() override
    {
        // Mounts are detached before the recursive delete, so the delete does not run into a
        // tmpfs. MNT_DETACH lets the unmount succeed even while the mount is busy.
        for (const auto& m : mounts)
            ::umount2 (m.toRawUTF8(), MNT_DETACH);
        dir.deleteRecursively();
    }

    std::string path (const juce::String& name) const { return dir.getChildFile (name).getFullPathName().toStdString(); }

    /** A small tmpfs at dir/name; false when this machine does not allow mounting. */
    bool mountTmpfs (const juce::String& name, const char* options)
    {
        const auto point = dir.getChildFile (name);
        point.createDirectory();
        if (::mount ("tmpfs", point.getFullPathName().toRawUTF8(), "tmpfs", 0, options) != 0)
            return false;
        mounts.add (point.getFullPathName());
        return true;
    }

    /** A refusal as the user must see it: status 1, one line naming what was refused, quickly, within
        the memory limit, and the directory exactly as it was (inputs unchanged, nothing left behind). */
    void expectRefused (const char* what, const std::vector<std::string>& args, const std::string& expected,
                        const std::string& named)
    {
        // The before snapshot comes first, so the comparison at the end covers everything the tool
        // may create, including hidden temporary files.
        const auto before = snapshot (dir);
        const auto r = runTool (args);
        EXPECT_FALSE (r.timedOut) << what;
        EXPECT_EQ (r.signal, 0) << what << ": killed by signal " << r.signal;
        EXPECT_EQ (r.status, 1) << what << ": " << r.err;
        EXPECT_LT (r.seconds, 5.0) << what;
        EXPECT_EQ (countLines (r.err), 1) << what << ": " << r.err;
        // rfind from position 0 returns 0 only when err begins with this prefix.
        EXPECT_EQ (r.err.rfind ("olvex-render: error: ", 0), 0u) << what << ": " << r.err;
        EXPECT_NE (r.err.find (expected), std::string::npos) << what << ": " << r.err;
        // named is a substring of the path, such as a file name or a trailing path part, so the
        // message may print the path in full or relative form.
        EXPECT_NE (r.err.find (named), std::string::npos) << what << ": the message does not name " << named << ": " << r.err;
        EXPECT_EQ (r.out, "") << what;
        EXPECT_TRUE (snapshot (dir) == before) << what << ": the directory changed";
    }

    juce::File dir;
    juce::StringArray mounts;
};

/** A 16-bit stereo WAV of 0.1 s: the well-formed file the path cases work with. */
ByteVector smallWav()
{
    WavSpec s;
    s.channels = 2;
    s.frames = 4800;
    return wavFile (s);
}
}   // namespace

//==============================================================================
TEST_F (RenderHostile, LyingDamagedAndCutFilesAreRefusedInOneLineWithoutOutput)
{
    // Cases that only differ in one field of an otherwise good file.
    auto wav = [] (std::function<void (WavSpec&)> change)
    {
        WavSpec s;
        change (s);
        return wavFile (s);
    };
    auto aiff = [] (std::function<void (AiffSpec&)> change)
    {
        AiffSpec s;
        change (s);
        return aiffFile (s);
    };
    // Only ever shortens here. resize to a larger length would pad with zero bytes instead.
    auto cut = [] (ByteVector bytes, size_t length)
    {
        bytes.resize (length);
        return bytes;
    };
    // XOR 0x10 flips a single bit at that offset and leaves the length unchanged.
    auto flip = [] (ByteVector bytes, size_t at)
    {
        bytes[at] ^= 0x10;
        return bytes;
    };
    // A LIST chunk that declares the given size but carries only 64 bytes of 'x'.
    auto junkChunk = [] (juce::uint32 declared)
    {
        Writer w;
        w.id ("LIST").le (declared, 4).append (ByteVector (64, 'x'));
        return w.bytes;
    };

    // Layout of goodWav: a 12-byte RIFF header, the fmt chunk at 12 to 35, the data header at 36
    // to 43. A cut at 6 falls inside the RIFF header, 28 leaves 8 of fmt's 16 bytes, 40 stops
    // inside the data header, and 500 leaves 456 of the 19200 declared data bytes.
    const auto goodWav = smallWav();
    const auto flac = flacFile (2);
    // A stream larger than 10000 bytes puts the third and half offsets far past the 30-byte header
    // cut.
    ASSERT_GT (flac.size(), 10000u);

    // A STREAMINFO field changed in place: its bytes 10 to 17 hold rate, channels, bits and length.
    auto streamInfo = [&] (std::function<void (unsigned char*)> change)
    {
        auto bytes = flac;
        change (bytes.data() + 8);
        return bytes;
    };

    struct Case
    {
        const char* name;
        ByteVector bytes;
        const char* expected;
    };
    // Notes on the numbers: rate2g is 2^31. ch65535 uses one frame so its data stays at 131070
    // bytes. bits0 and bits65535 fix blockAlign at 2 because the derived value would be 0 or 8192.
    // align gives 3 where two 16-bit channels make 4. In long.flac all 36 length bits set give
    // 2^36 - 1 = 68719476735. In rate0.flac, clearing bytes 10, 11 and the top nibble of 12 zeroes
    // the rate.
    const Case cases[] = {
        { "rate0.wav", wav ([] (auto& s)
                            { s.rate = 0; }),
          "sample rate of 0 Hz" },
        { "rate1.wav", wav ([] (auto& s)
                            { s.rate = 1; }),
          "sample rate of 1 Hz" },
        { "rate2g.wav", wav ([] (auto& s)
                             { s.rate = 2147483648u; }),
          "sample rate of 2147483648 Hz" },
        { "rate1e9.wav", wav ([] (auto& s)
                              { s.rate = 1000000000u; }),
          "sample rate of 1000000000 Hz" },
        { "ch0.wav", wav ([] (auto& s)
                          { s.channels = 0; }),
          "declares 0 channels" },
        { "ch17.wav", wav ([] (auto& s)
                           { s.channels = 17; }),
          "declares 17 channels" },
        { "ch65535.wav", wav ([] (auto& s)
                              { s.channels = 65535; s.frames = 1; }),
          "declares 65535 channels" },
        { "bits0.wav", wav ([] (auto& s)
                            { s.bits = 0; s.blockAlign = 2; }),
          "0-bit integer samples" },
        { "bits4.wav", wav ([] (auto& s)
                            { s.bits = 4; }),
          "4-bit integer samples" },
        { "bits64.wav", wav ([] (auto& s)
                             { s.bits = 64; }),
          "64-bit integer samples" },
        { "bits65535.wav", wav ([] (auto& s)
                                { s.bits = 65535; s.blockAlign = 2; }),
          "65535-bit integer samples" },
        { "float16.wav", wav ([] (auto& s)
                              { s.tag = 3; }),
          "16-bit float samples" },
        { "mp3tag.wav", wav ([] (auto& s)
                             { s.tag = 0x55; }),
          "sample format 0x0055" },
        { "align.wav", wav ([] (auto& s)
                            { s.channels = 2; s.blockAlign = 3; }),
          "block size 3" },
        { "datalong.wav", wav ([] (auto& s)
                               { s.dataSize = 0xffffffffu; }),
          "declares 4294967295 bytes but only 2000" },
        { "datapast.wav", wav ([] (auto& s)
                               { s.dataSize = 200000; }),
          "declares 200000 bytes" },
        { "fmtlast.wav", wav ([] (auto& s)
                              { s.fmtAfterData = true; }),
          "data chunk comes before its fmt chunk" },
        { "hugelist.wav", wav ([&] (auto& s)
                               { s.chunkBeforeData = junkChunk (0x7fffffff); }),
          "'LIST' chunk declares 2147483647 bytes" },
        { "rf64long.wav", wav ([] (auto& s)
                               { s.rf64 = true; s.rf64DataSize = 1ull << 40; }),
          "declares 1099511627776 bytes" },
        { "cut6.wav", cut (goodWav, 6), "too short for an audio header" },
        { "cut28.wav", cut (goodWav, 28), "'fmt ' chunk declares 16 bytes but only 8" },
        { "cut40.wav", cut (goodWav, 40), "no data chunk" },
        { "cut500.wav", cut (goodWav, 500), "'data' chunk declares 19200 bytes" },
        { "bits0.aiff", aiff ([] (auto& s)
                              { s.bits = 0; s.withSound = false; }),
          "0-bit integer samples" },
        { "bits4.aiff", aiff ([] (auto& s)
                              { s.bits = 4; s.withSound = false; }),
          "4-bit integer samples" },
        { "nossnd.aiff", aiff ([] (auto& s)
                               { s.withSound = false; }),
          "no SSND chunk" },
        { "bits65535.aiff", aiff ([] (auto& s)
                                  { s.bits = 65535; s.withSound = false; }),
          "65535-bit integer samples" },
        { "rate0.aiff", aiff ([] (auto& s)
                              { s.rate = 0.0; }),
          "sample rate of 0 Hz" },
        { "rate2g.aiff", aiff ([] (auto& s)
                               { s.rate = 2147483648.0; }),
          "sample rate of 2147483648 Hz" },
        { "ch65535.aiff", aiff ([] (auto& s)
                                { s.channels = 65535; s.withSound = false; }),
          "declares 65535 channels" },
        { "frameslong.aiff", aiff ([] (auto& s)
                                   { s.frames = 0xffffffffu; s.framesHeld = 1000; }),
          "declares 4294967295 frames but its SSND chunk holds 1000" },
        { "ima4.aiff", aiff ([] (auto& s)
                             { s.compression = "ima4"; }),
          "compression 'ima4'" },
        { "cut.aiff", cut (aiffFile ({}), 1000), "'SSND' chunk declares 2008 bytes" },
        { "flip-third.flac", flip (flac, flac.size() / 3), "read error at sample" },
        { "flip-half.flac", flip (flac, flac.size() / 2), "read error at sample" },
        { "cut-half.flac", cut (flac, flac.size() / 2), "read error at sample" },
        { "cut-header.flac", cut (flac, 30), "no complete STREAMINFO" },
        { "long.flac", streamInfo ([] (unsigned char* s)
                                   { s[13] |= 0x0f; s[14] = s[15] = s[16] = s[17] = 0xff; }),
          "its header declares 68719476735" },
        { "rate0.flac", streamInfo ([] (unsigned char* s)
                                    { s[10] = s[11] = 0; s[12] &= 0x0f; }),
          "sample rate of 0 Hz" },
        { "empty.wav", {}, "the file is empty" },
        { "text.wav", ByteVector (100, 'a'), "not a readable WAV" },
    };

    // Each input is deleted after its run, so every case's snapshot holds only that case's file.
    // The file name doubles as the name the message must contain.
    for (const auto& c : cases)
    {
        const auto input = dir.getChildFile (c.name);
        writeBytes (input, c.bytes);
        expectRefused (c.name, { input.getFullPathName().toStdString() }, c.expected, c.name);
        input.deleteFile();
    }
}

TEST_F (RenderHostile, WellFormedTwelveAndTwentyBitAndRf64FilesRenderExactly)
{
    // Ramps that use every bit the samples have, in their words' top bits as the formats prescribe.
    auto samples = [] (int bits, int frames)
    {
        std::vector<int> v;
        for (int i = 0; i < frames; ++i)
            v.push_back ((int) std::lround (0.7 * std::sin (0.01 * i) * (double) ((1 << (bits - 1)) - 1)));
        return v;
    };
    auto packed = [] (const std::vector<int>& v, int bits, int bytes, bool bigEndian)
    {
        ByteVector out;
        for (int x : v)
        {
            // Multiplying rather than left-shifting keeps negative samples well-defined. The cast
            // keeps their two's-complement bits. A 12-bit sample in 2 bytes moves up 4 bits, and a
            // 20-bit sample in 3 bytes also moves up 4.
            const auto word = (juce::uint32) (x * (1 << (bytes * 8 - bits)));
            for (int i = 0; i < bytes; ++i)
                out.push_back ((unsigned char) (word >> (8 * (bigEndian ? bytes - 1 - i : i))));
        }
        return out;
    };

    struct Case
    {
        const char* name;
        int bits, wordBytes;
        ByteVector bytes;
    };
    const int n = 4800;
    const auto s12 = samples (12, n), s20 = samples (20, n), s16 = samples (16, n);

    // With valid bits set, the fmt chunk declares the whole container width (24 bits for 3 bytes)
    // and the extension carries the 20. Without them, it declares the sample width itself, and
    // blockAlign is pinned to the word size.
    auto wav = [&] (int bits, int bytes, const std::vector<int>& v, int validBits, bool rf64)
    {
        WavSpec s;
        s.bits = validBits != 0 ? bytes * 8 : bits;
        s.blockAlign = bytes;
        s.frames = n;
        s.data = packed (v, bits, bytes, false);
        s.extensibleValidBits = validBits;
        s.rf64 = rf64;
        // rf64DataSize is used only when rf64 is set. It then gives the real length, 4800 * 2 =
        // 9600 bytes.
        s.rf64DataSize = s.data.size();
        return wavFile (s);
    };
    // The same 12-bit ramp, in big-endian 2-byte words, as AIFF requires.
    AiffSpec a12;
    a12.bits = 12;
    a12.frames = (juce::uint32) n;
    a12.data = packed (s12, 12, 2, true);

    // bits selects which ramp the output is compared with. wordBytes is the output word size the
    // render must keep.
    const Case cases[] = {
        { "pcm12.wav", 12, 2, wav (12, 2, s12, 0, false) },
        { "pcm20.wav", 20, 3, wav (20, 3, s20, 0, false) },
        { "extensible20.wav", 20, 3, wav (20, 3, s20, 20, false) },
        { "rf64.wav", 16, 2, wav (16, 2, s16, 0, true) },
        { "pcm12.aiff", 12, 2, aiffFile (a12) },
    };

    for (const auto& c : cases)
    {
        const auto input = dir.getChildFile (c.name);
        writeBytes (input, c.bytes);
        // The output keeps the input's extension, with an "out-" prefix on the name.
        const auto output = dir.getChildFile (juce::String ("out-") + c.name).withFileExtension (input.getFileExtension());
        // --bypass asks for the audio to pass through unchanged, so any difference in samples
        // comes from reading or writing.
        const auto r = runTool ({ "--bypass", input.getFullPathName().toStdString(), "-o", output.getFullPathName().toStdString() });
        ASSERT_EQ (r.status, 0) << c.name << ": " << r.err;

        // The output holds the samples in words of the same size, bit for bit (a bypass adds no dither).
        juce::AudioFormatManager formats;
        AudioFileIO::registerFormats (formats);
        // The reader comes from the formats AudioFileIO registers, so the check goes through the
        // same decoding path the project uses.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, n) << c.name;
        EXPECT_EQ ((int) reader->bitsPerSample, c.wordBytes * 8) << c.name;

        std::vector<int> got ((size_t) n);
        int* channels[] = { got.data(), nullptr };
        // Reads the single channel as integers into got. The comparison below expects each sample
        // left-justified in a 32-bit int.
        reader->read (channels, 1, 0, n, false);
        const auto& expected = c.bits == 12 ? s12 : c.bits == 20 ? s20
                                                                 : s16;
        int mismatches = 0;
        for (int i = 0; i < n; ++i)
            mismatches += got[(size_t) i] != (int) ((juce::uint32) expected[(size_t) i] << (32 - c.bits));
        EXPECT_EQ (mismatches, 0) << c.name;
    }
}

//==============================================================================
TEST_F (RenderHostile, NothingIsWrittenOverAnInputALinkedTargetOrASpecialFile)
{
    const auto input = dir.getChildFile ("s.wav");
    writeBytes (input, smallWav());
    const auto in = input.getFullPathName().toStdString();

    // Links that lead back to the input, however many levels and from wherever.
    ASSERT_EQ (::symlink (dir.getFullPathName().toRawUTF8(), path ("dirlink").c_str()), 0);
    // link2 leads to link1, which leads to the input. A refusal must therefore follow both levels
    // to reach "is an input file".
    ASSERT_EQ (::symlink (in.c_str(), path ("link1.wav").c_str()), 0);
    ASSERT_EQ (::symlink (path ("link1.wav").c_str(), path ("link2.wav").c_str()), 0);
    // A hard link shares the input's inode, so only a comparison of identity, not of path, can
    // catch it.
    ASSERT_EQ (::link (in.c_str(), path ("hard.wav").c_str()), 0);
    ASSERT_EQ (::mkfifo (path ("fifo.wav").c_str(), 0644), 0);
    ASSERT_EQ (::symlink (path ("fifo.wav").c_str(), path ("tofifo.wav").c_str()), 0);
    // A null device of the test's own, so a tool that wrongly replaces it harms nothing else.
    const bool haveDevice = ::mknod (path ("null.wav").c_str(), S_IFCHR | 0666, makedev (1, 3)) == 0;
    ASSERT_EQ (::symlink (path ("null.wav").c_str(), path ("tonull.wav").c_str()), 0);
    ASSERT_EQ (::mkfifo (path ("fifo.T73Preset").c_str(), 0644), 0);
    // symlink does not need its target to exist, so loop-a can point at loop-b before loop-b is
    // made. The pair then forms a loop.
    ASSERT_EQ (::symlink (path ("loop-b.wav").c_str(), path ("loop-a.wav").c_str()), 0);
    ASSERT_EQ (::symlink (path ("loop-a.wav").c_str(), path ("loop-b.wav").c_str()), 0);

    struct Case
    {
        const char* what;
        std::vector<std::string> args;
        const char* expected;
        std::string named;
    };
    // Each named string must appear in the message. Cases that pass a directory expect its name,
    // not its full path.
    const Case cases[] = {
        { "-o through a directory link", { "-o", path ("dirlink/s.wav"), in }, "is an input file", "dirlink/s.wav" },
        { "-o through two links", { "-o", path ("link2.wav"), in }, "is an input file", "link2.wav" },
        { "-o a hard link", { "-o", path ("hard.wav"), in }, "is an input file", "hard.wav" },
        { "--save-preset onto the input", { "--save-preset", in, in }, "is an input file", "s.wav" },
        { "--save-preset through links", { "--save-preset", path ("dirlink/link2.wav"), in }, "is an input file", "link2.wav" },
        { "-o a FIFO", { "-o", path ("fifo.wav"), in }, "is a FIFO", "fifo.wav" },
        { "-o a link to a FIFO", { "-o", path ("tofifo.wav"), in }, "is a FIFO", "tofifo.wav" },
        { "-o a device", { "-o", path ("null.wav"), in }, "is a device", "null.wav" },
        { "-o a link to a device", { "-o", path ("tonull.wav"), in }, "is a device", "tonull.wav" },
        { "-o a directory", { "-o", path ("dirlink"), in }, "is a directory", "dirlink" },
        { "-o a link loop", { "-o", path ("loop-a.wav"), in }, "too many levels of symbolic links", "loop-a.wav" },
        { "--save-preset a FIFO", { "--save-preset", path ("fifo.T73Preset") }, "is a FIFO", "fifo.T73Preset" },
        { "--save-preset a device", { "--save-preset", path ("null.wav") }, "is a device", "null.wav" },
        { "a FIFO as input", { path ("fifo.wav") }, "is a FIFO, not an audio file", "fifo.wav" },
        { "a device as input", { "/dev/zero" }, "is a device, not an audio file", "/dev/zero" },
        { "a FIFO as --preset", { "--preset", path ("fifo.T73Preset"), in }, "is a FIFO, not a preset file", "fifo.T73Preset" },
        { "a device as --preset", { "--preset", "/dev/urandom", in }, "is a device, not a preset file", "/dev/urandom" },
        { "a directory as --preset", { "--preset", dir.getFullPathName().toStdString(), in }, "is a directory, not a preset file", dir.getFileName().toStdString() },
    };

    for (const auto& c : cases)
    {
        // A case depends on the device if any argument mentions null.wav, including --save-preset
        // onto it.
        const bool needsDevice = std::any_of (c.args.begin(), c.args.end(), [] (const std::string& a)
                                              { return a.find ("null.wav") != std::string::npos; });
        if (needsDevice && ! haveDevice)
            continue;   // no device node can be made here
        // Exit status 2 for the refusals of the preset read, which are part of the command line.
        const auto before = snapshot (dir);
        const auto r = runTool (c.args);
        // Exit status 2 is chosen by matching "as --preset" in the description text, so renaming a
        // case changes the status it expects.
        const bool presetRead = std::string (c.what).find ("as --preset") != std::string::npos;
        EXPECT_EQ (r.status, presetRead ? 2 : 1) << c.what << ": " << r.err;
        EXPECT_FALSE (r.timedOut) << c.what;
        EXPECT_LT (r.seconds, 5.0) << c.what;
        EXPECT_EQ (countLines (r.err), 1) << c.what << ": " << r.err;
        EXPECT_NE (r.err.find (c.expected), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE (r.err.find (c.named), std::string::npos) << c.what << ": " << r.err;
        // Refusing must not even create a temporary file in dir. The snapshot includes hidden
        // names, so such a file would show.
        EXPECT_TRUE (snapshot (dir) == before) << c.what << ": the directory changed";
    }

    // A link to a file that is no input is followed: the file it names is replaced, the link stays.
    const auto elsewhere = dir.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    elsewhere.getChildFile ("old.wav").replaceWithText ("old");
    ASSERT_EQ (::symlink (elsewhere.getChildFile ("old.wav").getFullPathName().toRawUTF8(), path ("out.wav").c_str()), 0);
    const auto r = runTool ({ "-o", path ("out.wav"), in });
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_TRUE (dir.getChildFile ("out.wav").isSymbolicLink());
    EXPECT_GT (elsewhere.getChildFile ("old.wav").getSize(), 1000);
    // Only old.wav may remain, so any temporary file written beside the link target and left there
    // fails this line.
    EXPECT_EQ (snapshot (elsewhere).size(), 1u) << "a temporary file was left beside the target";
}

TEST_F (RenderHostile, AFullOrReadOnlyDiskFailsTheFileAndLeavesNothing)
{
    // Both mounts are 64 KiB. The second is read-only from the start.
    if (! mountTmpfs ("full", "size=64k") || ! mountTmpfs ("readonly", "ro,size=64k"))
        GTEST_SKIP() << "this machine does not allow mounting a tmpfs";

    // A second of 24-bit stereo (288 kB) does not fit in 64 kB.
    WavSpec s;
    s.channels = 2;
    s.bits = 24;
    s.frames = 48000;
    writeBytes (dir.getChildFile ("big.wav"), wavFile (s));
    writeBytes (dir.getChildFile ("small.wav"), smallWav());

    // The 288000-byte render must fail with the disk-full message and leave nothing behind in dir.
    expectRefused ("disk full", { path ("big.wav"), "-o", path ("full/out.wav") }, "the disk is full", "full/out.wav");
    // Saving a preset needs no input, so the read-only refusal is checked apart from any render.
    expectRefused ("read-only, preset", { "--save-preset", path ("readonly/p.T73Preset") }, "read-only", "readonly/p.T73Preset");
    expectRefused ("read-only", { path ("small.wav"), "-o", path ("readonly/out.wav") }, "the file system is read-only", "readonly/out.wav");
    // expectRefused does not look inside the mount, so this checks separately that no partial
    // output or temporary file stayed on the full disk.
    EXPECT_EQ (snapshot (dir.getChildFile ("full")).size(), 0u);
}

TEST_F (RenderHostile, AnInterruptedRunLeavesNoTemporaryFile)
{
    // Long enough (a minute of stereo) that the signal lands while the output is being written.
    WavSpec s;
    s.channels = 2;
    s.frames = 48000 * 60;
    writeBytes (dir.getChildFile ("long.wav"), wavFile (s));
    const auto out = dir.getChildFile ("out");
    out.createDirectory();

    // The tool's temporary file is taken to be any name in out that begins with a dot.
    auto temporaryFileExists = [&]
    {
        for (const auto& e : juce::RangedDirectoryIterator (out, false, ".*", juce::File::findFiles))
            if (e.getFile().getFileName().startsWith ("."))
                return true;
        return false;
    };

    struct Case
    {
        const char* what;
        int signal;
        int count;
    };
    // Each case sends its signal count times in a row. The SIGINT twice case checks that a second
    // signal during cleanup still leaves no file.
    for (const auto& c : { Case { "SIGINT", SIGINT, 1 }, Case { "SIGTERM", SIGTERM, 1 }, Case { "SIGHUP", SIGHUP, 1 }, Case { "SIGINT twice", SIGINT, 2 } })
    {
        bool sent = false;
        // The limit is twice the default of 10 s, so a slow render is not killed before the signal
        // can be sent. The callback sends the signal only once, at the first poll that sees a
        // temporary file.
        const auto r = runTool ({ path ("long.wav"), "--out-dir", out.getFullPathName().toStdString() }, 20.0,
                                [&] (pid_t pid)
                                {
                                    if (! sent && temporaryFileExists())
                                    {
                                        for (int i = 0; i < c.count; ++i)
                                            ::kill (pid, c.signal);
                                        sent = true;
                                    }
                                });
        // If the render finished before any temporary file was seen, nothing was tested, so the
        // case fails instead of passing silently.
        ASSERT_TRUE (sent) << c.what << ": the render ended before a temporary file was seen: " << r.err;
        // Each of the four cases expects the same status, 130. status is -1 when the child dies by
        // a signal, so this also requires the tool to exit normally.
        EXPECT_EQ (r.status, 130) << c.what << ": " << r.err;
        EXPECT_LT (r.seconds, 10.0) << c.what;
        // out is shared by the cases, so a file left by one would also fail every case after it.
        EXPECT_EQ (snapshot (out).size(), 0u) << c.what << ": a file was left";
    }
}
