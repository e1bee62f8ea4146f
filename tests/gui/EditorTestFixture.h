#pragma once

#include "support/GuiTestRig.h"
#include "support/ProcessorHarness.h"

#include "engine/ParameterIds.h"
#include "gui/PluginEditor.h"
#include "presets/PresetLocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** A private home for one GUI test: the user's configuration and data folders and the presets
    root point into a fresh temporary folder, the system's doors are fakes, and processors do not
    start from anyone's Default preset. */
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        home.createDirectory();
        for (const auto& [name, folder] : { std::pair { "XDG_CONFIG_HOME", "config" }, { "XDG_DATA_HOME", "data" }, { "XDG_DATA_DIRS", "system" } })
        {
            const auto* value = std::getenv (name);
            savedEnvironment.push_back ({ name, value != nullptr ? std::optional<std::string> (value) : std::nullopt });
            ::setenv (name, home.getChildFile (folder).getFullPathName().toRawUTF8(), 1);
        }
        PresetLocations::setRootOverride (presetsRoot());
        PresetLocations::setStartFromDefaultPreset (false);
    }

    ~EditorTest() override
    {
        PresetLocations::setRootOverride (previousRoot == PresetLocations::platformPresetsRoot() ? juce::File() : previousRoot);
        PresetLocations::setStartFromDefaultPreset (previouslyStartedFromDefault);
        home.deleteRecursively();

        // Later tests find the environment as it was, not folders that no longer exist.
        for (const auto& [name, value] : savedEnvironment)
        {
            if (value)
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }
    }

    juce::File presetsRoot() const { return home.getChildFile ("presets"); }
    juce::File preferencesFile() const
    {
        return home.getChildFile ("config/Verndale/T73 Olvex/T73 Olvex_Preferences.settings");
    }

    /** The editor as a host makes it: through the processor. */
    static std::unique_ptr<PluginEditor> openEditor (PluginProcessor& p)
    {
        return std::unique_ptr<PluginEditor> (dynamic_cast<PluginEditor*> (p.createEditor()));
    }

    juce::File home { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("olvex-editor-test", {}, false) };
    GuiTestRig::FakeSeams seams;

private:
    // What the run had before (the test main's own home and presets root).
    std::vector<std::pair<const char*, std::optional<std::string>>> savedEnvironment;
    const juce::File previousRoot = PresetLocations::presetsRoot();
    const bool previouslyStartedFromDefault = PresetLocations::startsFromDefaultPreset();
};
