// olvex_editor_window: the editor in real windows.
//   olvex_editor_window --standalone APP --snapshots DIR [gtest options]   window tests
//   olvex_editor_window --screenshots DIR                                  PNGs for people
//   olvex_editor_window --measure [SECONDS]                                CPU and opening time
//   olvex_editor_window --heap [OPENINGS]                                  heap held after each opening
#include "DemoPlayer.h"
#include "EditorWindowSupport.h"
#include "ScreenGrab.h"

#include "presets/PresetLocations.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

using namespace EditorWindowSupport;

namespace
{
// Sums user and system CPU time for the whole process, so the player thread and the message thread
// both count.
double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1.0e-6 + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1.0e-6;
}

/** Percent of one core the process used over a stretch of wall time. */
double cpuPercentOver (int seconds)
{
    // For example, 3 s of CPU over 10 s of wall time gives 30. Several busy threads can push the
    // result above 100.
    const double cpu0 = cpuSeconds(), wall0 = juce::Time::getMillisecondCounterHiRes();
    // The message loop runs for the whole stretch, so painting and timers are part of what gets
    // measured.
    pump (seconds * 1000);
    return 100.0 * (cpuSeconds() - cpu0) / ((juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0);
}

void save (const juce::Image& image, const juce::File& dir, const juce::String& name)
{
    const auto file = dir.getChildFile (name + ".png");
    // A failed save is reported on stdout and the run carries on.
    if (ScreenGrab::savePng (image, file))
        std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    else
        std::cout << "FAILED " << file.getFullPathName() << "\n";
}

int screenshots (const juce::File& dir)
{
    // The temporary home is in place before any window exists. The true set here overrides the
    // false that IsolatedHome's constructor sets.
    IsolatedHome home;
    PresetLocations::setStartFromDefaultPreset (true);   // a fresh user's library: the Default preset
    dir.createDirectory();

    {
        auto processor = makeProcessor (juce::AudioChannelSet::stereo());
        DemoPlayer player (*processor);
        player.start();
        // The demo plays for 11 s before the first window opens.
        pump (11000);   // into the loud section, with loudness readings settled

        for (int theme : { 0, 1 })
        {
            // The preferences file is rewritten before each window of that theme is built.
            home.writeTheme (theme);
            for (int width : { 780, 1170 })
            {
                processor->setExtraProperty (width, "vd_t73_wwidth");
                EditorWindow window (*processor);
                pump (3500);
                // The name uses the editor's actual size. For example, a 780 x 577 editor on theme
                // 0 is saved as editor-780x577-amber.
                save (ScreenGrab::area (ScreenGrab::screenArea (window.getEditor())), dir,
                      juce::String ("editor-") + juce::String (window.getEditor().getWidth()) + "x" + juce::String (window.getEditor().getHeight()) + (theme == 1 ? "-green" : "-amber"));
            }
        }

        home.writeTheme (0);
        processor->setExtraProperty (780, "vd_t73_wwidth");
        {
            EditorWindow window (*processor);
            pump (1500);
            window.getEditor().showAbout();
            pump (600);
            save (ScreenGrab::area (ScreenGrab::screenArea (window.getEditor())), dir, "about");
        }
        {
            EditorWindow window (*processor);
            pump (1500);
            window.getEditor().getHeader().openMenu();
            pump (500);
            // The menu is a window of its own beside the editor's: grab the screen around both.
            save (ScreenGrab::area (ScreenGrab::screenArea (window.getEditor(), 220)), dir, "header-menu");
            // The menu is dismissed while its window still exists, before the window is destroyed
            // at the end of the block.
            juce::PopupMenu::dismissAllActiveMenus();
            pump (200);
        }
        {
            EditorWindow window (*processor);
            pump (1500);
            auto& presets = window.getEditor().getPresetManager();
            // These presets go into the isolated home, so the browser has entries to show.
            for (const char* name : { "Broadcast -23", "Club Master", "Streaming -14" })
                presets.getStorage().saveAsNewPreset (name);
            presets.setBrowserOpen (true);
            pump (800);
            save (ScreenGrab::area (ScreenGrab::screenArea (window.getEditor())), dir, "preset-browser");
        }
    }

    // Each layout gets a fresh processor and player with the same 11 s warm-up. Only the 7.1.4
    // case sets its reference property, and it does so before playback starts.
    for (const auto& [layout, name, reference51] : { std::tuple { juce::AudioChannelSet::create5point1(), "layout-5.1", false },
                                                     std::tuple { juce::AudioChannelSet::create7point1point4(), "layout-7.1.4-ref-5.1", true } })
    {
        auto processor = makeProcessor (layout);
        if (reference51)
            processor->setExtraProperty (true, "vd_t73_meterref_5_1");
        DemoPlayer player (*processor);
        player.start();
        pump (11000);
        EditorWindow window (*processor);
        pump (3500);
        save (ScreenGrab::area (ScreenGrab::screenArea (window.getEditor())), dir, name);
    }

    return 0;
}

int measure (int seconds)
{
    IsolatedHome home;
    auto processor = makeProcessor (juce::AudioChannelSet::stereo());
    DemoPlayer player (*processor);
    player.start();
    pump (2000);

    // This baseline includes the message loop but no editor. Each editor figure below is reported
    // as the difference from it.
    const double audioOnly = cpuPercentOver (seconds);
    std::cout << "demo playing, no editor:     " << juce::String (audioOnly, 1) << " % of one core\n";

    for (int width : { 780, 1170 })
    {
        processor->setExtraProperty (width, "vd_t73_wwidth");
        EditorWindow window (*processor);
        pump (2000);
        const double withEditor = cpuPercentOver (seconds);
        std::cout << "demo playing, editor " << window.getEditor().getWidth() << " x " << window.getEditor().getHeight()
                  << ": " << juce::String (withEditor, 1) << " % (editor: " << juce::String (withEditor - audioOnly, 1) << " %)\n";
    }

    processor->setExtraProperty (780, "vd_t73_wwidth");
    double total = 0.0, worst = 0.0;
    const int openings = 5;
    for (int i = 0; i < openings; ++i)
    {
        EditorWindow window (*processor);
        // Polls for up to 100 times 10 ms. After that, whatever openingMilliseconds returns is
        // taken.
        for (int k = 0; k < 100 && window.openingMilliseconds() <= 0.0; ++k)
            pump (10);
        total += window.openingMilliseconds();
        worst = std::max (worst, window.openingMilliseconds());
        // The window stays up for 300 ms before it is destroyed, and the next opening starts after
        // that.
        pump (300);
    }
    std::cout << "opening (construction to first paint on screen), mean of " << openings << ": "
              << juce::String (total / openings, 1) << " ms, worst " << juce::String (worst, 1) << " ms\n";
    return 0;
}
/** Opens, resizes and closes the editor again and again while the demo plays, and prints the heap
    in use after each closing, beside a stretch with no editor for comparison. */
int heap (int openings)
{
    IsolatedHome home;
    auto processor = makeProcessor (juce::AudioChannelSet::stereo());
    DemoPlayer player (*processor);
    player.start();
    pump (1000);

    // mallinfo2's uordblks is the number of bytes the glibc allocator has handed out and not
    // freed, shown in MB.
    auto inUse = []
    { return (double) mallinfo2().uordblks / (1024.0 * 1024.0); };

    const double before = inUse();
    // The 3 s reading with no editor shows how much the heap drifts from playback alone.
    pump (3000);
    std::cout << "no editor: " << juce::String (before, 2) << " MB, 3 s later " << juce::String (inUse(), 2) << " MB\n";

    double first = 0.0, peak = 0.0;
    for (int i = 1; i <= openings; ++i)
    {
        {
            EditorWindow window (*processor);
            pump (120);
            // The first two rectangles are sizes at the origin, one too small and one too large.
            // setBoundsConstrained decides what the editor actually gets, and the last size is
            // 1170 x 866.
            for (const auto bounds : std::initializer_list<juce::Rectangle<int>> { { 100, 100 }, { 4000, 4000 }, { 1170, 866 } })
            {
                window.getEditor().setBoundsConstrained (bounds);
                pump (60);
            }
        }
        // Pumping after the window is gone lets deferred work finish before the heap is read.
        pump (40);
        const double now = inUse();
        if (i == 1)
            first = now;
        peak = std::max (peak, now);
        std::cout << "after opening " << i << ": " << juce::String (now, 2) << " MB\n";
    }

    std::cout << "over " << openings << " openings: first " << juce::String (first, 2) << " MB, peak " << juce::String (peak, 2)
              << " MB, last " << juce::String (inUse(), 2) << " MB\n";
    return 0;
}
}   // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // InitGoogleTest has already removed gtest's own options from argv, so args holds only this
    // programme's options.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Returns the word after the option. If the option is absent, indexOf gives -1 and this
    // returns args[0].
    auto valueAfter = [&args] (const juce::String& option)
    { return args[args.indexOf (option) + 1]; };

    // The modes are checked in this order and the first one found wins. The screenshots, measure
    // and heap modes return without running any tests.
    if (args.contains ("--screenshots"))
        return screenshots (juce::File::getCurrentWorkingDirectory().getChildFile (valueAfter ("--screenshots")));
    if (args.contains ("--measure"))
        return measure (args.indexOf ("--measure") + 1 < args.size() ? juce::jmax (2, valueAfter ("--measure").getIntValue()) : 10);

    if (args.contains ("--heap"))
        return heap (args.indexOf ("--heap") + 1 < args.size() ? juce::jmax (2, valueAfter ("--heap").getIntValue()) : 45);

    if (args.contains ("--standalone"))
        setStandaloneApp (juce::File::getCurrentWorkingDirectory().getChildFile (valueAfter ("--standalone")));
    // Paths are taken relative to the working directory. Snapshots default to gui-snapshots there.
    setSnapshotsDir (args.contains ("--snapshots") ? juce::File::getCurrentWorkingDirectory().getChildFile (valueAfter ("--snapshots"))
                                                   : juce::File::getCurrentWorkingDirectory().getChildFile ("gui-snapshots"));
    return RUN_ALL_TESTS();
}
