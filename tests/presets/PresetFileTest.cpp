// Reading and writing single preset files: the reader refuses what is no preset before it reads,
// a write that fails leaves the old file as it was, and a state chunk is read in linear time and
// never accepted when cut short.
#include "PresetTestRig.h"

#include "engine/PluginState.h"
#include "engine/StateChunk.h"
#include "presets/PresetFile.h"

#include <chrono>
#include <sys/stat.h>

using namespace PresetTestRig;

namespace
{
juce::MemoryBlock chunkOfText (const juce::String& xmlText, int declaredLength = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) StateChunk::magicNumber);
    out.writeInt (declaredLength >= 0 ? declaredLength : (int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

double secondsToParse (const juce::MemoryBlock& chunk)
{
    const auto start = std::chrono::steady_clock::now();
    StateChunk::parseXml (chunk.getData(), (int) chunk.getSize());
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
}   // namespace

TEST (PresetFile, ReaderRefusesWhatIsNoPresetBeforeReading)
{
    TempFolder temp;
    const auto fifo = temp.folder.getChildFile ("Pipe.T73Preset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    // 100 MB, sparse: the reader must not try to hold it.
    const auto huge = temp.folder.getChildFile ("Huge.T73Preset");
    ASSERT_TRUE (huge.create());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    const auto folder = temp.folder.getChildFile ("Folder.T73Preset");
    folder.createDirectory();

    const auto good = temp.folder.getChildFile ("Good.T73Preset");
    PluginProcessor processor;
    const auto chunk = chunkWith (processor, "vd_t73_gain_s", 3.0f);
    ASSERT_TRUE (good.replaceWithData (chunk.getData(), chunk.getSize()));

    const struct
    {
        juce::File file;
        const char* error;
    } cases[] {
        { fifo, "not a regular file" },   // would block the message thread
        { juce::File ("/dev/zero"), "not a regular file" },   // endless
        { folder, "not a regular file" },
        { huge, "larger than 1 MB" },
        { temp.folder.getChildFile ("Missing.T73Preset"), "not a regular file" },
    };

    for (const auto& c : cases)
    {
        const auto result = PresetFile::read (c.file);
        EXPECT_EQ (result.error, juce::String (c.error)) << c.file.getFullPathName();
        EXPECT_EQ (result.data.getSize(), 0u);
    }

    const auto result = PresetFile::read (good);
    EXPECT_TRUE (result.ok());
    EXPECT_EQ (result.data, chunk);
}

TEST (PresetFile, FailedWritesLeaveTheOldFileAndNoLitter)
{
    TempFolder temp;
    ScratchMount mount (temp.folder.getChildFile ("small"));

    if (! mount.isMounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the full-disk and read-only cases are not run";

    const auto target = mount.mountPoint.getChildFile ("Keep.T73Preset");
    const juce::MemoryBlock old ("old preset bytes", 16);
    ASSERT_TRUE (PresetFile::writeAtomically (target, old));

    // Full disk: 64 kB of tmpfs cannot take 200 kB.
    juce::MemoryBlock big (200 * 1024, true);
    EXPECT_FALSE (PresetFile::writeAtomically (target, big));
    EXPECT_FALSE (PresetFile::writeNew (mount.mountPoint.getChildFile ("New.T73Preset"), big));

    // Read-only file system.
    ASSERT_TRUE (mount.makeReadOnly());
    EXPECT_FALSE (PresetFile::writeAtomically (target, juce::MemoryBlock ("new", 3)));

    juce::MemoryBlock now;
    ASSERT_TRUE (target.loadFileAsData (now));
    EXPECT_EQ (now, old);
    EXPECT_EQ (mount.mountPoint.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file may be left behind";
}

TEST (PresetFile, WriteNewNeverReplaces)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("Taken.T73Preset");
    ASSERT_TRUE (target.replaceWithText ("mine"));

    EXPECT_FALSE (PresetFile::writeNew (target, juce::MemoryBlock ("theirs", 6)));
    EXPECT_EQ (target.loadFileAsString(), "mine");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (StateChunkReading, RepeatedReferencesReadInLinearTime)
{
    // 1 MB of "&amp;" in one attribute value: JUCE's parser appends each one to the value string,
    // copying it every time (quadratic: minutes). Such a chunk is refused at once.
    const auto head = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T73Olvex><EXTRA id=\"x\" value=\"");
    const auto tail = juce::String ("\"/></T73Olvex>");
    const auto ampersands = juce::String::repeatedString ("&amp;", 200000);

    const auto attack = chunkOfText (head + ampersands + tail);
    EXPECT_EQ (StateChunk::parseXml (attack.getData(), (int) attack.getSize()), nullptr);
    EXPECT_LT (secondsToParse (attack), 0.2);

    // The same amount as text content is linear in JUCE's parser and read (text is dropped later).
    const auto asText = chunkOfText ("<T73Olvex>" + ampersands + "</T73Olvex>");
    EXPECT_NE (StateChunk::parseXml (asText.getData(), (int) asText.getSize()), nullptr);
    EXPECT_LT (secondsToParse (asText), 0.2);

    // A name with a few of them, as a user may type, still reads with its characters.
    const auto name = chunkOfText (head + "Rock &amp; Roll &lt;3&gt;" + tail);
    const auto xml = StateChunk::parseXml (name.getData(), (int) name.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("EXTRA")->getStringAttribute ("value"), "Rock & Roll <3>");
}

TEST (StateChunkReading, WhatIsAcceptedSavesAndReadsBack)
{
    // The writer turns every raw line break and every non-ASCII character of a value into a
    // reference; a value that would need more of them than a value may hold is refused on reading,
    // so that no accepted state saves into a chunk that cannot be read again.
    const auto head = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<T73Olvex><EXTRA id=\"x\" value=\"");
    const auto tail = juce::String ("\"/></T73Olvex>");
    auto readBack = [] (const juce::ValueTree& tree)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), chunk);
        return StateChunk::read (chunk.getData(), (int) chunk.getSize(), "T73Olvex", {});
    };

    const auto breaks = chunkOfText (head + juce::String::repeatedString ("\r", 300) + tail);
    EXPECT_FALSE (StateChunk::read (breaks.getData(), (int) breaks.getSize(), "T73Olvex", {}).isValid());

    const auto japanese = juce::String::fromUTF8 ("\xe3\x83\x9e\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xb0");
    const auto name = chunkOfText (head + japanese + tail);
    const auto tree = StateChunk::read (name.getData(), (int) name.getSize(), "T73Olvex", {});
    ASSERT_TRUE (tree.isValid());
    const auto again = readBack (tree);
    ASSERT_TRUE (again.isValid());
    EXPECT_EQ (again.getChildWithProperty ("id", "x").getProperty ("value").toString(), japanese);
}

TEST (StateChunkReading, ChunkCutShortAnywhereIsRefused)
{
    PluginProcessor processor;
    processor.setExtraProperty ("Mastering/Loud", "vd_t73_presetname");
    const auto full = chunkWith (processor, "vd_t73_gain_s", 4.0f);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (full.getData()) + 8, (int) full.getSize() - 9);
    ASSERT_NE (StateChunk::parseXml (full.getData(), (int) full.getSize()), nullptr);

    // Every cut of the text, both with the original length field (a file cut short) and with one
    // that matches (a writer that stopped): none may read as a state, least of all the cuts inside
    // the root's start tag, which JUCE's parser accepts as an empty root.
    int accepted = 0;
    for (int cut = 1; cut < text.length(); ++cut)
    {
        const auto partial = text.substring (0, cut);

        if (partial.trimEnd() == text.trimEnd())
            continue;

        const auto withOldLength = chunkOfText (partial, (int) text.getNumBytesAsUTF8());
        const auto withNewLength = chunkOfText (partial);

        if (StateChunk::parseXml (withOldLength.getData(), (int) withOldLength.getSize() - 1) != nullptr || StateChunk::parseXml (withNewLength.getData(), (int) withNewLength.getSize()) != nullptr)
        {
            ++accepted;
            ADD_FAILURE() << "accepted a chunk cut at " << cut << ": ..." << partial.getLastCharacters (30);
        }

        if (accepted > 5)
            break;
    }
}

TEST (PresetFile, RecursiveSearchNeverEntersALinkedFolder)
{
    TempFolder temp;
    const auto loop = temp.folder.getChildFile ("Loop");
    ASSERT_TRUE (loop.getChildFile ("Deep/Default.T73Preset").create());
    ASSERT_TRUE (loop.createSymbolicLink (loop.getChildFile ("Deep/Back"), true));

    const auto found = FileSafety::findFilesRecursively (temp.folder, "*.T73Preset");
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0], loop.getChildFile ("Deep/Default.T73Preset"));
    EXPECT_TRUE (FileSafety::isInsideOrSame (loop.getChildFile ("Deep/Back/Deep"), loop));
}
