// Favourites shared by several instances: nobody reverts anybody, in one process or in several.
#include "PresetTestRig.h"

#include "presets/PresetLocations.h"

#include <cstdlib>

using namespace PresetTestRig;

namespace
{
constexpr int pathsPerWriter = 60;

void addMany (const juce::File& settings, const juce::String& prefix)
{
    PresetFavourites favourites (settings);

    for (int i = 0; i < pathsPerWriter; ++i)
        favourites.add ("/" + prefix + "/" + juce::String (i) + ".T73Preset");
}
}   // namespace

TEST (PresetFavourites, InstancesDoNotRevertEachOther)
{
    TempFolder temp;
    const auto settings = temp.folder.getChildFile ("config/T73 Olvex_Presets.settings");

    // Both read the file at construction, then change it in turn.
    PresetFavourites first (settings), second (settings);
    first.add ("/lib/Take.T73Preset");
    second.add ("/lib/take.T73Preset");
    first.add ("/lib/Loud.T73Preset");

    PresetFavourites reader (settings);
    EXPECT_EQ (reader.getPaths(), juce::StringArray ({ "/lib/Take.T73Preset", "/lib/take.T73Preset", "/lib/Loud.T73Preset" }));

    // Paths are compared exactly: removing one spelling keeps the other file's favourite.
    second.remove ("/lib/Take.T73Preset");
    reader.load();
    EXPECT_EQ (reader.getPaths(), juce::StringArray ({ "/lib/take.T73Preset", "/lib/Loud.T73Preset" }));

    // Line ends written elsewhere.
    settings.deleteFile();
    {
        juce::PropertiesFile direct (settings, PresetLocations::presetSettingsOptions());
        direct.setValue (PresetFavourites::key, "/a.T73Preset\r\n\r\n  \n/b.T73Preset\n/a.T73Preset");
        ASSERT_TRUE (direct.save());
    }
    reader.load();
    EXPECT_EQ (reader.getPaths(), juce::StringArray ({ "/a.T73Preset", "/b.T73Preset" }));
}

// The writer in another process: runs only when started by the test below.
TEST (PresetFavourites, WriterInAnotherProcess)
{
    const auto* settings = std::getenv ("OLVEX_FAVOURITES_WRITER");

    if (settings == nullptr)
        GTEST_SKIP() << "only run as the other process of TwoProcessesAddingAtOnce";

    addMany (juce::File (settings), "child");
}

TEST (PresetFavourites, TwoProcessesAddingAtOnce)
{
    if (std::getenv ("OLVEX_FAVOURITES_WRITER") != nullptr)
        GTEST_SKIP();

    TempFolder temp;
    const auto settings = temp.folder.getChildFile ("config/T73 Olvex_Presets.settings");
    ::setenv ("OLVEX_FAVOURITES_WRITER", settings.getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess other;
    const auto self = juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName();
    const bool started = other.start (juce::StringArray { self, "--gtest_filter=PresetFavourites.WriterInAnotherProcess" });
    ::unsetenv ("OLVEX_FAVOURITES_WRITER");
    ASSERT_TRUE (started);

    addMany (settings, "parent");
    other.waitForProcessToFinish (60000);
    EXPECT_EQ (other.getExitCode(), 0u);

    PresetFavourites reader (settings);
    EXPECT_EQ (reader.getPaths().size(), 2 * pathsPerWriter);
}
