#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <unistd.h>

#include "engine/PluginProcessor.h"
#include "presets/FileSafety.h"
#include "presets/PresetFavourites.h"
#include "presets/PresetFeedback.h"
#include "presets/PresetFile.h"
#include "presets/PresetStorage.h"

/** Helpers of the preset tests: a temporary library, a recorder of what the user would be told,
    and a snapshot of every file's bytes to prove that nothing was lost. */
namespace PresetTestRig
{
/** A fresh folder below the test run's temporary home, removed afterwards. */
struct TempFolder
{
    TempFolder() :
        folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                    .getNonexistentChildFile ("presets-test", "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder()
    {
        // Read-only modes set by a test must not keep the folder from going.
        std::system (("chmod -R u+w '" + folder.getFullPathName() + "' 2>/dev/null").toRawUTF8());
        folder.deleteRecursively();
    }

    juce::File folder;
};

/** A small tmpfs (we run as root in CI); invalid when mounting is not possible. */
struct ScratchMount
{
    explicit ScratchMount (const juce::File& where, const char* options = "size=64k")
    {
        where.createDirectory();

        if (::mount ("tmpfs", where.getFullPathName().toRawUTF8(), "tmpfs", 0, options) == 0)
            mountPoint = where;
    }

    ~ScratchMount()
    {
        if (mountPoint != juce::File())
            ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const { return mountPoint != juce::File(); }

    bool makeReadOnly()
    {
        return isMounted() && ::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    juce::File mountPoint;
};

/** Records failures, notices and questions; confirms each question when autoConfirm is set. */
struct Recorder : PresetReporter, PresetConfirmation
{
    void showFailure (const juce::String& title, const juce::String& message) override { failures.add (title + " / " + message); }
    void showNotice (const juce::String& message) override { notices.add (message); }

    void askToConfirm (const juce::String& question, std::function<void()> onConfirm) override
    {
        questions.add (question);

        if (autoConfirm)
            onConfirm();
        else
            pending = std::move (onConfirm);
    }

    void confirmPending()
    {
        auto action = std::move (pending);
        pending = nullptr;

        if (action)
            action();
    }

    void clear()
    {
        failures.clear();
        notices.clear();
        questions.clear();
        pending = nullptr;
    }

    juce::StringArray failures, notices, questions;
    std::function<void()> pending;
    bool autoConfirm = true;
};

/** Every regular file below a folder with its bytes, by path relative to the folder. */
inline std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        // FIFOs are not opened (that would block); big files are kept as their size.
        const auto& file = entry.getFile();
        juce::MemoryBlock data;

        if (! FileSafety::isRegularFile (file))
            continue;

        if (file.getSize() > PresetFile::maxBytes)
        {
            const juce::String size (file.getSize());
            data.append (size.toRawUTF8(), size.getNumBytesAsUTF8());
        }
        else
            file.loadFileAsData (data);

        files[file.getRelativePathFrom (folder)] = data;
    }

    return files;
}

/** Every file of before is still there with the same bytes. */
inline ::testing::AssertionResult allKept (const std::map<juce::String, juce::MemoryBlock>& before, const juce::File& folder)
{
    const auto after = snapshot (folder);

    for (const auto& [path, data] : before)
    {
        const auto found = after.find (path);

        if (found == after.end())
            return ::testing::AssertionFailure() << path << " is gone";

        if (found->second != data)
            return ::testing::AssertionFailure() << path << " changed";
    }

    return ::testing::AssertionSuccess();
}

/** A processor's state chunk with one parameter set to a value, to tell presets apart. */
inline juce::MemoryBlock chunkWith (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* param = processor.getParameterTree().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

inline float parameterValue (PluginProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

inline juce::String extra (PluginProcessor& processor, const juce::String& id)
{
    return processor.getExtraPropertyValue ("EXTRA", id).toString();
}

/** A processor, a library root with favourites, and the storage on them. */
struct Library
{
    Library() :
        root (temp.folder.getChildFile ("Presets")),
        favourites (temp.folder.getChildFile ("config/T73 Olvex_Presets.settings"))
    {
        root.createDirectory();
        storage = std::make_unique<PresetStorage> (processor, root, favourites, recorder, recorder);
    }

    /** Writes a preset whose gain is the given value. */
    juce::File writePreset (const juce::String& relativePath, float gainDb)
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        auto chunk = chunkWith (helper, "vd_t73_gain_s", gainDb);
        EXPECT_TRUE (file.replaceWithData (chunk.getData(), chunk.getSize()));
        return file;
    }

    float gain() { return parameterValue (processor, "vd_t73_gain_s"); }

    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        for (const auto& f : storage->getRows())
            names.add (f.getFileNameWithoutExtension());
        return names;
    }

    TempFolder temp;
    juce::File root;
    PluginProcessor processor, helper;
    PresetFavourites favourites;
    Recorder recorder;
    std::unique_ptr<PresetStorage> storage;
};
}   // namespace PresetTestRig
