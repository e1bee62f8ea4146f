/*
 * Keeps the favourites list in step with a settings file shared between instances. Every read and
 * change takes a process-wide critical section and then a file lock that holds across processes.
 * It opens a fresh properties file so that other instances' writes are seen, and parses the stored
 * text into paths. change applies an edit to the list as read from disk, not to the cached one,
 * and caches the result only once it is written or needs no write.
 */
#include "PresetFavourites.h"

#include "PresetLocations.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{
/** Threads of one process (where the Windows lock below is held per process). */
juce::CriticalSection& processWideLock()
{
    // A function-local static, so it is built once, on first use, by whichever thread gets there
    // first.
    static juce::CriticalSection lock;
    return lock;
}

/** Excludes every other reader-and-writer of the settings file, in any process, while it lives.
    Elsewhere than on Windows a hidden lock file beside the settings file is locked with flock;
    when it cannot be created (a read-only folder) the change goes ahead unlocked, as it would
    anyway fail to be written. */
class SettingsFileLock
{
public:
    explicit SettingsFileLock (const juce::File& settingsFile)
    {
#if JUCE_WINDOWS
        // The lock is named after a hash of the settings file's full path, so each settings file
        // has its own lock.
        lock = std::make_unique<juce::InterProcessLock> ("T73Olvex_favourites_" + juce::String::toHexString (settingsFile.getFullPathName().hashCode64()));
        lock->enter();
#else
        // The folder is created so that the lock file can be, even before any setting has been
        // saved.
        settingsFile.getParentDirectory().createDirectory();
        // For a settings file named prefs.settings, the lock file is .prefs.settings.lock.
        const auto path = settingsFile.getSiblingFile ("." + settingsFile.getFileName() + ".lock").getFullPathName();
        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

        // flock blocks until other holders release. An interrupted wait is retried; any other
        // error leaves the change unlocked.
        if (fd >= 0)
            while (::flock (fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
#endif
    }

    ~SettingsFileLock()
    {
#if JUCE_WINDOWS
        lock->exit();
#else
        // Closing the descriptor releases the flock.
        if (fd >= 0)
            ::close (fd);
#endif
    }

private:
#if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> lock;
#else
    int fd = -1;
#endif

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};

std::unique_ptr<juce::PropertiesFile> openFile (const juce::File& file)
{
    auto options = PresetLocations::presetSettingsOptions();
    options.millisecondsBeforeSaving = -1;   // written explicitly, under the lock
    return std::make_unique<juce::PropertiesFile> (file, options);
}
}   // namespace

PresetFavourites::PresetFavourites (const juce::File& file) :
    settingsFile (file)
{
    load();
}

juce::StringArray PresetFavourites::parse (const juce::String& text)
{
    juce::StringArray result;

    // Lines are kept as written, not trimmed, and compared case-sensitively: the text A, CR LF, a
    // line of spaces, LF, B, LF, A gives A and B.
    for (auto line : juce::StringArray::fromTokens (text, "\n", {}))
    {
        if (line.endsWithChar ('\r'))
            line = line.dropLastCharacters (1);

        if (line.trim().isNotEmpty() && ! result.contains (line))
            result.add (line);
    }

    return result;
}

void PresetFavourites::load()
{
    const juce::ScopedLock threads (processWideLock());
    const SettingsFileLock processes (settingsFile);

    paths = parse (openFile (settingsFile)->getValue (key));
}

bool PresetFavourites::change (const std::function<void (juce::StringArray&)>& edit)
{
    const juce::ScopedLock threads (processWideLock());
    const SettingsFileLock processes (settingsFile);

    auto file = openFile (settingsFile);
    // The edit applies to the file as it is now, so another instance's additions since this one
    // last read survive.
    auto current = parse (file->getValue (key));
    const auto before = current;
    edit (current);

    // Nothing to write, but the cache still takes what the file holds.
    if (current == before)
    {
        paths = current;
        return true;
    }

    file->setValue (key, current.joinIntoString ("\n"));

    // On failure the cached paths keep their previous value and false is returned.
    if (! settingsFile.getParentDirectory().createDirectory() || ! file->save())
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
        // When newPath was already a favourite, the later copy is dropped: in [x, y], replacing y
        // by x gives [x].
        list.removeDuplicates (false); });
}

bool PresetFavourites::toggle (const juce::String& path)
{
    return change ([&path] (juce::StringArray& list)
                   {
        // Decided against the list on disk, not the cached one.
        if (list.contains (path))
            list.removeString (path);
        else
            list.add (path); });
}
