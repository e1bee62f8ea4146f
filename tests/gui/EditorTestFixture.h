#pragma once

#include "support/GuiTestRig.h"
#include "support/ProcessorHarness.h"

#include "engine/ParameterIds.h"
#include "gui/PluginEditor.h"
#include "presets/PresetLocations.h"

#include <gtest/gtest.h>

#include <cstdlib>

/** A private home for one GUI test: the user's configuration and data folders and the presets
    root point into a fresh temporary folder, the system's doors are fakes, and processors do not
    start from anyone's Default preset. */
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        home.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_DIRS", home.getChildFile ("system").getFullPathName().toRawUTF8(), 1);
        PresetLocations::setRootOverride (presetsRoot());
        PresetLocations::setStartFromDefaultPreset (false);
    }

    ~EditorTest() override
    {
        PresetLocations::setRootOverride ({});
        PresetLocations::setStartFromDefaultPreset (true);
        home.deleteRecursively();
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
};
