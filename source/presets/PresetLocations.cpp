/*
 * Decides where presets and the per-user settings files live, and holds two process-wide switches.
 * The presets root is looked up on every call in a fixed order: an override set with
 * setRootOverride, then an environment variable, then the platform's place. On Linux and BSD both
 * the presets and the settings files follow the XDG base folders instead of JUCE's defaults. The
 * override is guarded by a mutex and the start-from-default flag is atomic, so both may be set and
 * read from any thread.
 */
#include "PresetLocations.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace PresetLocations
{
namespace
{
    // Guards rootOverride only; it is held just for the read or the write, never across a file
    // system call.
    std::mutex overrideLock;
    juce::File rootOverride;
    // True until setStartFromDefaultPreset turns it off.
    std::atomic<bool> startFromDefault { true };

    juce::String productFolderPath()
    {
        return juce::String (makerFolder) + "/" + productName;
    }

#if JUCE_LINUX || JUCE_BSD
    /** An XDG base folder: the variable when it holds an absolute path, else the fallback below home. */
    juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
    {
        // An unset or relative value is ignored: XDG_DATA_HOME set to "data" falls back to
        // ~/.local/share.
        if (const auto* value = std::getenv (variable); value != nullptr && juce::File::isAbsolutePath (value))
            return juce::File (juce::String::fromUTF8 (value));

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
    }
#endif
}   // namespace

juce::File platformPresetsRoot()
{
#if JUCE_LINUX || JUCE_BSD
    return xdgFolder ("XDG_DATA_HOME", ".local/share").getChildFile (productFolderPath() + "/Presets");
#else
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getChildFile (productFolderPath() + "/Presets");
#endif
}

juce::File presetsRoot()
{
    {
        const std::lock_guard<std::mutex> lock (overrideLock);

        // An empty File means no override is set.
        if (rootOverride != juce::File())
            return rootOverride;
    }

    // Read on every call rather than cached, and only an absolute path counts; a relative value
    // falls through to the platform's place.
    if (const auto* value = std::getenv ("OLVEX_PRESETS_ROOT"); value != nullptr && juce::File::isAbsolutePath (value))
        return juce::File (juce::String::fromUTF8 (value));

    return platformPresetsRoot();
}

void setRootOverride (const juce::File& root)
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    rootOverride = root;
}

juce::PropertiesFile::Options presetSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::String (productName) + "_Presets";
    options.filenameSuffix = "settings";
    options.folderName = productFolderPath();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A change is saved by a timer 200 ms later instead of at once.
    options.millisecondsBeforeSaving = 200;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::PropertiesFile::Options editorPreferencesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = juce::String (productName) + "_Preferences";
    options.filenameSuffix = ".settings";
    options.folderName = productFolderPath();
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File settingsFileFor (const juce::PropertiesFile::Options& options)
{
#if JUCE_LINUX || JUCE_BSD
    // The two option sets spell the suffix differently ("settings" and ".settings"); both end up
    // as <applicationName>.settings below $XDG_CONFIG_HOME/<folderName>.
    auto suffix = options.filenameSuffix;

    if (suffix.isNotEmpty() && ! suffix.startsWithChar ('.'))
        suffix = "." + suffix;

    return xdgFolder ("XDG_CONFIG_HOME", ".config").getChildFile (options.folderName).getChildFile (options.applicationName + suffix);
#else
    return options.getDefaultFile();
#endif
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::PropertiesFile::Options& options)
{
    // The file comes from settingsFileFor, so on Linux the XDG path replaces JUCE's default; the
    // caller owns the returned object.
    return std::make_unique<juce::PropertiesFile> (settingsFileFor (options), options);
}

void setStartFromDefaultPreset (bool shouldStart)
{
    startFromDefault.store (shouldStart);
}
bool startsFromDefaultPreset()
{
    return startFromDefault.load();
}
}   // namespace PresetLocations
