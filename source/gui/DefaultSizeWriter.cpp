/*
 * Rewrites the window-size entries of every Default preset under a folder. apply first deletes
 * leftover temporaries. Then, for each Default preset, it reads the file, passes its bytes through
 * withSize and writes the result back atomically, counting each success. withSize decodes the
 * state chunk to XML, checks the root tag and sets two EXTRA entries before encoding it again.
 */
#include "DefaultSizeWriter.h"

#include "presets/FileSafety.h"
#include "presets/PresetFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <regex>

namespace DefaultSizeWriter
{
bool isLeftoverTemporary (const juce::File& file)
{
    static const std::regex storageTemporary (R"(^\..+\.T73Preset\.tmp[0-9a-fA-F]{6}$)");
    static const std::regex juceTemporary (R"(^\..+_temp[0-9a-fA-F]{1,10}( \(?[0-9]+\)?)?\.T73Preset$)");

    const auto name = file.getFileName().toStdString();
    return std::regex_match (name, storageTemporary) || std::regex_match (name, juceTemporary);
}

namespace
{
    /** juce::AudioProcessor's chunk helpers are protected statics; this opens them up. */
    struct ChunkCodec : juce::AudioProcessor
    {
        using juce::AudioProcessor::copyXmlToBinary;
        using juce::AudioProcessor::getXmlFromBinary;
    };

    void setOrAddExtra (juce::XmlElement& root, const juce::String& id, int value)
    {
        bool found = false;
        // Every EXTRA child with this id is updated, so duplicates all get the value; a new one is
        // added only when none exists.
        for (auto* child : root.getChildWithTagNameIterator ("EXTRA"))
        {
            if (child->getStringAttribute ("id") == id)
            {
                child->setAttribute ("value", (double) value);
                found = true;
            }
        }

        if (! found)
        {
            auto* extra = root.createNewChildElement ("EXTRA");
            extra->setAttribute ("id", id);
            extra->setAttribute ("value", (double) value);
        }
    }
}   // namespace

juce::MemoryBlock withSize (const juce::MemoryBlock& chunk, int width, int height)
{
    if (chunk.isEmpty())
        return {};

    auto xml = ChunkCodec::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    // Bytes that are not XML, or whose root is not T73Olvex, give an empty block, which apply
    // skips.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("T73Olvex"))
        return {};

    setOrAddExtra (*xml, "vd_t73_wwidth", width);
    setOrAddExtra (*xml, "vd_t73_wheight", height);

    juce::MemoryBlock result;
    ChunkCodec::copyXmlToBinary (*xml, result);
    return result;
}

int apply (const juce::File& presetsRoot, int width, int height)
{
    if (! presetsRoot.isDirectory())
        return 0;

    // Deletion runs before any rewrite, so temporaries made by this call's own writes are never
    // candidates; links and non-regular files are kept even when their names match.
    for (const auto& file : FileSafety::findFilesRecursively (presetsRoot, ".*"))
        if (isLeftoverTemporary (file) && ! FileSafety::isLink (file) && FileSafety::isRegularFile (file))
            file.deleteFile();

    int written = 0;
    for (const auto& file : FileSafety::findFilesRecursively (presetsRoot, juce::String ("*") + PresetFile::extension))
    {
        if (! PresetFile::isDefaultPreset (file) || FileSafety::isLink (file))
            continue;

        const auto read = PresetFile::read (file);
        if (! read.ok())
            continue;

        const auto updated = withSize (read.data, width, height);
        if (! updated.isEmpty() && PresetFile::writeAtomically (file, updated))
            ++written;
    }

    return written;
}
}   // namespace DefaultSizeWriter
