// The renderer and the preset library: presets by their library name, the library listing, and
// the built tool ignoring the user's own Default preset.
#include "presets/PresetTestRig.h"
#include "ToolRun.h"

#include "RenderTool.h"
#include "presets/PresetLocations.h"

#include <sstream>

using namespace PresetTestRig;

namespace
{
/** A library in a temporary folder that the renderer uses while this exists. */
struct RenderLibrary
{
    // Points the preset locations at a fresh library inside the temporary folder, then fills it: a
    // Default at +5 dB gain, Loud at 2.5 dB and Soft at -2 dB under Mastering, a link inside
    // Mastering that leads back to Mastering, and Loud marked as a favourite.
    RenderLibrary()
    {
        root = temp.folder.getChildFile ("Presets");
        // Set before any preset is written, so the library, its settings file and the tool under
        // test all resolve to this temporary root.
        PresetLocations::setRootOverride (root);
        write ("Default.T73Preset", 5.0f);
        write ("Mastering/Loud.T73Preset", 2.5f);
        write ("Mastering/Soft.T73Preset", -2.0f);
        // The link Mastering/Again points at its own parent folder, so a listing that followed
        // links would loop; the listing test expects it shown as a link and not entered.
        root.getChildFile ("Mastering").createSymbolicLink (root.getChildFile ("Mastering/Again"), true);
        // Favourites are stored by full path, so the path must be the one inside this temporary
        // root.
        PresetFavourites (PresetLocations::settingsFileFor (PresetLocations::presetSettingsOptions()))
            .add (root.getChildFile ("Mastering/Loud.T73Preset").getFullPathName());
    }

    // Points the locations back at the home folder's Presets and deletes the settings file, so the
    // favourite added here does not reach later tests.
    ~RenderLibrary()
    {
        PresetLocations::setRootOverride (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Presets"));
        PresetLocations::settingsFileFor (PresetLocations::presetSettingsOptions()).deleteFile();
    }

    // Writes the helper's state, with the gain parameter at the given value, to a path relative to
    // the library root. Missing parent folders are created first.
    void write (const juce::String& path, float gain)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        const auto chunk = chunkWith (helper, "vd_t73_gain_s", gain);
        file.replaceWithData (chunk.getData(), chunk.getSize());
    }

    // Loads a saved preset into a fresh processor and reads its gain back. This is how the tests
    // tell which preset a run actually applied.
    float savedGain (const juce::File& file)
    {
        PluginProcessor reader;
        const auto read = PresetFile::read (file);
        reader.setStateInformation (read.data.getData(), (int) read.data.getSize());
        return parameterValue (reader, "vd_t73_gain_s");
    }

    // Declared first, so it is destroyed last: the destructor body has already moved the root
    // override away before the folder goes.
    TempFolder temp;
    PluginProcessor helper;
    juce::File root;
};
}   // namespace

// A library name resolves with or without its extension; both spellings must load Mastering/Loud
// and save its 2.5 dB.
TEST (RenderPresetLibrary, PresetsByLibraryName)
{
    RenderLibrary lib;
    const auto saved = lib.temp.folder.getChildFile ("saved.T73Preset");

    for (const auto* name : { "Mastering/Loud", "Mastering/Loud.T73Preset" })
    {
        // Deleted each round, so a file left by the previous name cannot pass the gain check.
        saved.deleteFile();
        const auto r = runTool ({ "--preset", name, "--save-preset", saved.getFullPathName() });
        EXPECT_EQ (r.status, 0) << r.err;
        EXPECT_FLOAT_EQ (lib.savedGain (saved), 2.5f) << name;
    }

    // Bad names: one line each, nothing outside the library is read.
    lib.temp.folder.getChildFile ("Outside.T73Preset").replaceWithText ("x");
    // One name is missing from the library and three try to leave it. A real file sits beside the
    // library, so a name that escaped would read it and fail with a different message.
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] {
        { "Mastering/Nope", "no such preset in the library" },
        { "../Outside", "not a preset name of the library" },
        { "Mastering/../../Outside", "not a preset name of the library" },
        { "/no/such/file.T73Preset", "not a preset name of the library" },
    };

    for (const auto& c : cases)
    {
        const auto r = runTool ({ "--preset", c.name, "--save-preset", saved.getFullPathName() });
        EXPECT_EQ (r.status, 2) << c.name;
        // Each refusal is exactly one line on stderr.
        EXPECT_EQ (std::count (r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE (r.err.find (c.expected), std::string::npos) << c.name << ": " << r.err;
        // The message quotes the option and the name exactly as given.
        EXPECT_NE (r.err.find (std::string ("--preset ") + c.name + ": "), std::string::npos) << r.err;
    }

    // A FIFO given by path is refused without blocking.
    const auto fifo = lib.temp.folder.getChildFile ("Pipe.T73Preset");
    // Reading from a FIFO blocks until a writer appears, so this run only returns if the tool
    // checks the file type before it opens the file. The exit status is not checked here.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto r = runTool ({ "--preset", fifo.getFullPathName(), "--save-preset", saved.getFullPathName() });
    EXPECT_NE (r.err.find ("is a FIFO, not a preset file"), std::string::npos) << r.err;
}

// Folders are listed before presets, each level indented two more spaces. The link is shown but
// not entered, and favourites carry a leading star; the root path heads the listing.
TEST (RenderPresetLibrary, ListsTheLibraryWithFavourites)
{
    RenderLibrary lib;
    const auto r = runTool ({ "--list-presets" });
    EXPECT_EQ (r.status, 0);
    EXPECT_EQ (r.out, lib.root.getFullPathName().toStdString() + "\n"
                                                                 "  Mastering/\n"
                                                                 "    Again/ (link, not followed)\n"
                                                                 "    * Loud\n"
                                                                 "      Soft\n"
                                                                 "    Default\n"
                                                                 "(* marks a favourite)\n");
}

// The separately built binary finds the library through OLVEX_PRESETS_ROOT. It must still render
// with default settings and not apply the library's Default preset, while its listing proves it
// did see that library.
TEST (RenderPresetLibrary, BuiltToolIgnoresTheUsersDefault)
{
    const auto tool = juce::File (OLVEX_BINARY_DIR).getChildFile ("olvex-render");

    if (! tool.existsAsFile())
        GTEST_SKIP() << "olvex-render is not built";

    RenderLibrary lib;
    const auto saved = lib.temp.folder.getChildFile ("saved.T73Preset");

    ::setenv ("OLVEX_PRESETS_ROOT", lib.root.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess render, list;
    // The && chain starts the listing only after the render has finished within 60 s, so started
    // is false if either launch fails or the render times out.
    const bool started = render.start (juce::StringArray { tool.getFullPathName(), "--trim", "1", "--save-preset", saved.getFullPathName() }) && render.waitForProcessToFinish (60000) && list.start (juce::StringArray { tool.getFullPathName(), "--list-presets" });
    // Read before the variable is unset; the child was started with it and keeps it.
    const auto listing = list.readAllProcessOutput();
    ::unsetenv ("OLVEX_PRESETS_ROOT");
    // Asserted only after unsetenv, so a failure does not leave the variable set for later tests.
    ASSERT_TRUE (started);

    EXPECT_FLOAT_EQ (lib.savedGain (saved), 0.0f) << "the Default's gain of 5 dB must not reach a render";
    EXPECT_TRUE (listing.contains ("* Loud")) << listing;
    EXPECT_TRUE (listing.startsWith (lib.root.getFullPathName())) << listing;
}
