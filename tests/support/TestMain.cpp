// The test binary's main: JUCE's message manager lives for the whole run, so processors, timers
// and components behave as they do in a host.
//
// The run gets a home folder of its own, so that no test reads or writes the user's presets,
// settings or trash, and new processors start from their built-in defaults (the tests that are
// about the Default preset switch that on themselves).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#include "presets/PresetLocations.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = juce::File::createTempFile ("olvex-test-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_DATA_HOME");
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("OLVEX_PRESETS_ROOT");
    PresetLocations::setRootOverride (home.getChildFile ("Presets"));
    PresetLocations::setStartFromDefaultPreset (false);

    // With DISPLAY unset JUCE opens ":0"; a server that someone else runs there (and closes) must
    // not become this run's display. A display number no server uses keeps the run headless.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", ":65535", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
