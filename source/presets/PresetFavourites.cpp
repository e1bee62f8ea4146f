#include "PresetFavourites.h"

#include "PresetLocations.h"

namespace
{
/** Threads of one process: the file lock below is held per process, not per thread. */
juce::CriticalSection& processWideLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::String lockNameFor (const juce::File& settingsFile)
{
    return "T73Olvex_favourites_" + juce::String::toHexString (settingsFile.getFullPathName().hashCode64());
}

std::unique_ptr<juce::PropertiesFile> openFile (const juce::File& file)
{
    auto options = PresetLocations::presetSettingsOptions();
    options.millisecondsBeforeSaving = -1; // written explicitly, under the lock
    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace

PresetFavourites::PresetFavourites (const juce::File& file)
    : settingsFile (file)
{
    load();
}

juce::StringArray PresetFavourites::parse (const juce::String& text)
{
    juce::StringArray result;

    for (auto line : juce::StringArray::fromTokens (text, "\n", {}))
    {
        if (line.endsWithChar ('\r'))
            line = line.dropLastCharacters (1);

        if (line.trim().isNotEmpty() && !result.contains (line))
            result.add (line);
    }

    return result;
}

void PresetFavourites::load()
{
    const juce::ScopedLock threads (processWideLock());
    juce::InterProcessLock lock (lockNameFor (settingsFile));
    const juce::InterProcessLock::ScopedLockType processes (lock);

    paths = parse (openFile (settingsFile)->getValue (key));
}

bool PresetFavourites::change (const std::function<void (juce::StringArray&)>& edit)
{
    const juce::ScopedLock threads (processWideLock());
    juce::InterProcessLock lock (lockNameFor (settingsFile));
    const juce::InterProcessLock::ScopedLockType processes (lock);

    auto file = openFile (settingsFile);
    auto current = parse (file->getValue (key));
    const auto before = current;
    edit (current);

    if (current == before)
    {
        paths = current;
        return true;
    }

    file->setValue (key, current.joinIntoString ("\n"));

    if (!settingsFile.getParentDirectory().createDirectory() || !file->save())
        return false;

    paths = current;
    return true;
}

bool PresetFavourites::add (const juce::String& path)
{
    return change ([&path] (juce::StringArray& list)
                   { list.addIfNotAlreadyThere (path); });
}

bool PresetFavourites::remove (const juce::String& path)
{
    return change ([&path] (juce::StringArray& list)
                   { list.removeString (path); });
}

bool PresetFavourites::replace (const juce::String& oldPath, const juce::String& newPath)
{
    return change ([&] (juce::StringArray& list)
                   {
        const auto index = list.indexOf (oldPath);

        if (index < 0)
            return;

        list.set (index, newPath);
        list.removeDuplicates (false); });
}

bool PresetFavourites::toggle (const juce::String& path)
{
    return change ([&path] (juce::StringArray& list)
                   {
        if (list.contains (path))
            list.removeString (path);
        else
            list.add (path); });
}
