/*
 * Makes sure the presets root holds a readable Default preset and loads it into a processor.
 * findInRoot and isUsable pick out the Default files of the root that read back as a state chunk.
 * ensure writes the live state as a new Default when none of them is usable, then restores every
 * usable one in turn. A static initialiser registers the loader with StartupState when the library
 * is loaded, and the loader runs ensure only when PresetLocations says to start from the Default.
 * Under AAX, editorMustEnsure lets the editor do this instead.
 */
#include "DefaultPreset.h"

#include "FileSafety.h"
#include "PresetFile.h"
#include "PresetLocations.h"
#include "engine/ParameterIds.h"
#include "engine/PluginProcessor.h"
#include "engine/PluginState.h"
#include "engine/StartupState.h"

namespace DefaultPreset
{
namespace
{
    /** Sets an EXTRA entry directly on the tree (no undo, no setExtraProperty), appending when missing. */
    void setExtraDirectly (juce::ValueTree& state, const juce::String& id, const juce::var& value)
    {
        // Only the first EXTRA child with the id is updated. The null undo manager keeps the
        // change out of any undo history.
        for (auto child : state)
        {
            if (child.hasType ("EXTRA") && child.getProperty ("id").toString() == id)
            {
                child.setProperty ("value", value, nullptr);
                return;
            }
        }

        juce::ValueTree child ("EXTRA");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }

    bool restoreFrom (const juce::File& file, PluginProcessor& processor)
    {
        const auto read = PresetFile::read (file);
        // False for an unreadable file or for data PluginState rejects; ensure ignores the result.
        return read.ok() && PluginState::restore (processor.getParameterTree(), read.data.getData(), (int) read.data.getSize());
    }

    void startFromTheDefaultPreset (PluginProcessor& processor)
    {
        // When the setting is off, the processor keeps its own defaults.
        if (PresetLocations::startsFromDefaultPreset())
            ensure (PresetLocations::presetsRoot(), processor);
    }

    // Every processor made in this binary starts from the user's Default preset: registered when
    // the library is loaded, before any host can make one.
    [[maybe_unused]] const bool startsFromTheDefaultPreset = (StartupState::setLoader (&startFromTheDefaultPreset), true);
}   // namespace

juce::Array<juce::File> findInRoot (const juce::File& root)
{
    juce::Array<juce::File> found;

    // Only direct children of the root are examined; a missing root yields an empty list.
    if (root.isDirectory())
        for (const auto& file : root.findChildFiles (juce::File::findFiles, false, "*"))
            if (PresetFile::hasPresetExtension (file) && PresetFile::isDefaultPreset (file))
                found.add (file);

    return found;
}

bool isUsable (const juce::File& file)
{
    const auto read = PresetFile::read (file);
    // An empty file counts as missing even when the read succeeds, and the XML parse checks that
    // the bytes are a state chunk.
    return read.ok() && read.data.getSize() > 0 && StateChunk::parseXml (read.data.getData(), (int) read.data.getSize()) != nullptr;
}

void ensure (const juce::File& root, PluginProcessor& processor)
{
    auto defaults = findInRoot (root);
    juce::Array<juce::File> usable;

    for (const auto& file : defaults)
        if (isUsable (file))
            usable.add (file);

    if (usable.isEmpty())
    {
        // A broken Default keeps its spelling; a FIFO or folder in the way is left alone.
        auto target = root.getChildFile (juce::String (PresetFile::defaultName) + PresetFile::extension);

        // The last broken Default that is a regular file becomes the target, so a broken
        // "default.T73Preset" is overwritten under its own spelling.
        for (const auto& file : defaults)
            if (file.existsAsFile() && FileSafety::isRegularFile (file))
                target = file;

        auto& state = processor.getParameterTree().state;
        // Set before getStateInformation so that the written chunk carries the name and the window
        // size.
        setExtraDirectly (state, ExtraIds::presetName, "Default");
        setExtraDirectly (state, ExtraIds::windowWidth, 780.0);
        setExtraDirectly (state, ExtraIds::windowHeight, 530.0);

        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);

        // A failed folder or write returns without loading, leaving the processor's current state.
        if (! root.createDirectory() || ! PresetFile::writeAtomically (target, chunk))
            return;

        usable.add (target);
    }

    // Defaults are restored in order, so for any value several of them set, the last one restored
    // wins.
    for (const auto& file : usable)
        restoreFrom (file, processor);
}

bool editorMustEnsure (PluginProcessor& processor)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return false;

    // An EXTRA child already in the state tells the editor that there is nothing to ensure.
    for (const auto& child : processor.getParameterTree().state)
        if (child.hasType ("EXTRA"))
            return false;

    return true;
}
}   // namespace DefaultPreset
