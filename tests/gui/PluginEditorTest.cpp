/*
 * Checks the plugin editor as a host opens it: the size it takes from the processor's stored
 * window width and the display area set in the fixture's seams, one scale transform over the
 * design layout, the theme and brightness read from the shared preferences file, the about
 * overlay, the 5.1 meter reference and the loudness panel's rows. Each test makes processors
 * through ProcessorHarness and opens editors with openEditor. Every editor in a test reads and
 * writes the one file named by preferencesFile(). Editors opened in inner scopes are destroyed at
 * the scope's end, so a later opening sees only what the processor and that file kept.
 */
#include "EditorTestFixture.h"

#include "engine/BusLayouts.h"
#include "gui/EditorPreferences.h"

namespace
{
// Writes the preferences before any editor exists: a theme of 1 stores P1Green and any other value
// P3Amber, and the offset is narrowed to the float the store takes.
void writePreferences (const juce::File& file, int theme, double offset)
{
    EditorPreferences prefs (file);
    prefs.storeTheme (theme == 1 ? PhosphorThemeType::P1Green : PhosphorThemeType::P3Amber);
    prefs.storeIntensityOffset ((float) offset);
}
}   // namespace

TEST_F (EditorTest, SizeAtFirstOpeningFromStoredWidthAndWithoutADisplay)
{
    auto processor = ProcessorHarness::make();
    seams.displayArea = juce::Rectangle<int> (0, 0, 2560, 1440);
    {
        // With no stored width the editor opens at the design size 780 x 577, even on a 2560 x
        // 1440 display; 780/577 is the fixed aspect ratio checked further down.
        auto editor = openEditor (*processor);
        EXPECT_EQ (editor->getWidth(), 780);
        EXPECT_EQ (editor->getHeight(), 577);
        editor->setSize (1000, 740);
    }
    // Read after the editor's scope has ended: the last size stays in the processor's EXTRA
    // properties, and the next opening takes it from there.
    EXPECT_EQ ((int) processor->getExtraPropertyValue ("EXTRA", ExtraIds::windowWidth).getValue(), 1000);
    EXPECT_EQ ((int) processor->getExtraPropertyValue ("EXTRA", ExtraIds::windowHeight).getValue(), 740);
    {
        auto editor = openEditor (*processor);
        EXPECT_EQ (editor->getBounds().getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 740);
    }

    // A stored 2000 on a 1920 x 1080 display: the expected limits 1728 x 972 are 90% of the
    // display, 2000 wide would need about 1479 in height at 780/577, so the height stops at 972
    // and the width follows as 972 × 780 / 577 ≈ 1314.
    processor->setExtraProperty (2000, ExtraIds::windowWidth);
    seams.displayArea = juce::Rectangle<int> (0, 0, 1920, 1080);
    {
        auto editor = openEditor (*processor);
        EXPECT_EQ (editor->getWidth(), 1314);
        EXPECT_EQ (editor->getHeight(), 972);
        auto* c = editor->getConstrainer();
        EXPECT_EQ (c->getMaximumWidth(), 1728);
        EXPECT_EQ (c->getMaximumHeight(), 972);
        // The minimum 624 x 462 is 0.8 of 780 x 577, with 461.6 rounded up.
        EXPECT_EQ (c->getMinimumWidth(), 624);
        EXPECT_EQ (c->getMinimumHeight(), 462);
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 780.0 / 577.0);
    }

    // A headless host: no display at all. Fixed limits, and the editor still opens.
    seams.displayArea.reset();
    // With no display the stored 1170 is taken as it is (1.5 × 780, height 865.5 rounded to 866),
    // and the limits are the design size and four times it: 3120 = 4 × 780, 2308 = 4 × 577.
    processor->setExtraProperty (1170, ExtraIds::windowWidth);
    {
        auto editor = openEditor (*processor);
        EXPECT_EQ (editor->getWidth(), 1170);
        EXPECT_EQ (editor->getHeight(), 866);
        EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), 780);
        EXPECT_EQ (editor->getConstrainer()->getMaximumWidth(), 3120);
        EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), 2308);
    }
}

TEST_F (EditorTest, OneTransformScalesTheDesignAndThePresetManagerUsesWindowPixels)
{
    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);

    editor->setSize (1170, 866);
    auto& header = editor->getHeader();
    // getLocalArea carries the header's own bounds up through the editor's transform; at 1170 wide
    // the scale is 1.5, and 15, 12, 1140, 51 is 1.5 times 10, 8, 760, 34.
    EXPECT_EQ (editor->getLocalArea (&header, header.getLocalBounds()), juce::Rectangle<int> (15, 12, 1140, 51))
        << "window pixels x 15 ... 1155, y 12 ... 63";
    // The preset manager's bounds are compared as they stand, in window pixels: 702 x 484 is 1.5
    // times the 468 x 323 it has at the design size below.
    EXPECT_EQ (editor->getPresetManager().getBounds(), juce::Rectangle<int> (210, 19, 702, 484));

    editor->setSize (780, 577);
    EXPECT_EQ (editor->getPresetManager().getBounds(), juce::Rectangle<int> (140, 12, 468, 323));
    // At 780 x 577 the scale is 1, so the utility row's window bounds equal its design bounds.
    EXPECT_EQ (editor->getUtilityRow().getBounds(), juce::Rectangle<int> (10, 517, 760, 30));
}

TEST_F (EditorTest, StoredThemeAndBrightnessAreInPlaceBeforeTheFirstPaint)
{
    // Green and an offset of −0.5 both differ from the amber, no-offset state a fresh preferences
    // file gives, so the checks below pass only if the stored values were read.
    writePreferences (preferencesFile(), 1, -0.5);

    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);
    EXPECT_EQ (editor->getTheme().getType(), PhosphorThemeType::P1Green);
    EXPECT_FLOAT_EQ (editor->getTheme().getIntensityOffset(), -0.5f);
    EXPECT_DOUBLE_EQ (editor->getHeader().getBrightnessSlider().getValue(), -0.5);

    // A theme built apart with the same type and offset supplies the colour the editor must
    // already use, so the test never depends on the colour's numeric value.
    PhosphorTheme expected;
    expected.setType (PhosphorThemeType::P1Green);
    expected.setIntensityOffset (-0.5f);
    EXPECT_EQ (editor->getTheme().getBackground(), expected.getBackground());
    EXPECT_EQ (editor->getPhosphorLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), expected.getBackground());

    // The painted image shows the colour reached the first paint and not just the theme object.
    const auto image = GuiTestRig::paint (*editor);
    EXPECT_EQ (image.getPixelAt (2, 300), expected.getBackground());
}

TEST_F (EditorTest, TwoInstancesShareThePreferences)
{
    auto first = ProcessorHarness::make();
    auto second = ProcessorHarness::make();
    auto older = openEditor (*first);
    auto newer = openEditor (*second);

    // The newer editor picks green; the older one then moves the brightness.
    GuiTestRig::click (newer->getHeader(), { 760.0f - 130.0f, 17.0f });
    EXPECT_EQ (newer->getTheme().getType(), PhosphorThemeType::P1Green);
    older->getHeader().getBrightnessSlider().setValue (0.3, juce::sendNotificationSync);

    // A new EditorPreferences reads the file as it now is, after both editors have written to it.
    EditorPreferences stored (preferencesFile());
    EXPECT_EQ (stored.theme(), PhosphorThemeType::P1Green) << "the older editor must not revert the theme";
    EXPECT_NEAR (stored.intensityOffset(), 0.3f, 1.0e-6);

    auto third = ProcessorHarness::make();
    // A third editor opened afterwards takes the green theme from the file.
    auto later = openEditor (*third);
    EXPECT_EQ (later->getTheme().getType(), PhosphorThemeType::P1Green);
}

TEST_F (EditorTest, OpeningTheEditorLeavesTheSkyReferenceTimeAlone)
{
    // Feeds stereo blocks of 512 samples at 48 kHz whose level switches every 20 blocks between
    // 0.9 and 0.05; the last argument is the running sample position, so a call with offset 300
    // continues the programme where 300 earlier blocks left it, and the seed 7 + b gives both
    // processors the same signal.
    auto run = [] (PluginProcessor& p, int blocks, int offset)
    {
        juce::AudioBuffer<double> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            ProcessorHarness::fillProgramme (buffer, 48000.0, b % 40 < 20 ? 0.9f : 0.05f, 7u + (unsigned) b, (offset + b) * 512);
            p.processBlock (buffer, midi);
        }
    };

    auto withEditor = ProcessorHarness::make();
    auto without = ProcessorHarness::make();
    // 300 blocks are 153600 samples, 3.2 s at 48 kHz, run on both processors so their sky
    // references match before the editor opens.
    run (*withEditor, 300, 0);
    run (*without, 300, 0);
    const double tauBefore = withEditor->getEngine().getSkyReference().getSkyTau();
    // If the time were still 1.0 the final equality could hold without showing anything.
    ASSERT_NE (tauBefore, 1.0) << "the programme should have moved the adaptive time";

    // Only one processor gets an editor; after one more identical block both times must be equal,
    // so the opening handed no time to the engine.
    auto editor = openEditor (*withEditor);
    run (*withEditor, 1, 300);
    run (*without, 1, 300);
    EXPECT_EQ (withEditor->getEngine().getSkyReference().getSkyTau(), without->getEngine().getSkyReference().getSkyTau());
}

TEST_F (EditorTest, AStoredSkyTimeIsTheUsersAndIsPassedOn)
{
    {
        // The key is written with the same PropertiesFile options as the editor's preferences, and
        // the file is closed at the end of this scope, before the processor exists.
        juce::PropertiesFile file (preferencesFile(), PresetLocations::editorPreferencesOptions());
        file.setValue (EditorPreferences::skyTauKey, 2.0);
        ASSERT_TRUE (file.save());
    }
    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);
    juce::AudioBuffer<double> silence (2, 64);
    juce::MidiBuffer midi;
    silence.clear();
    // One silent 64-sample block is processed before the engine's time is read.
    processor->processBlock (silence, midi);
    EXPECT_NEAR (processor->getEngine().getSkyReference().getSkyTau(), 2.0, 0.05);
}

TEST_F (EditorTest, AboutTakesOverAndAClickBringsAllSixBackAtOnce)
{
    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);
    editor->setSize (1170, 866);

    // showAbout hides every component that mainComponents lists and shows the about window over a
    // blurred backdrop as wide as the 1170-pixel window.
    editor->showAbout();
    for (auto* c : editor->mainComponents())
        EXPECT_FALSE (c->isVisible());
    auto& about = editor->getAboutWindow();
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (about.showing, 1);
    EXPECT_EQ (editor->getBlurredBackdrop().getWidth(), 1170);
    GuiTestRig::snapshot (*editor, "editor-about-1170");

    // A mouse-down in the about window, here at 40, 40, closes it and shows all main components
    // again within the same call, since the checks right after pump no messages.
    about.mouseDown (GuiTestRig::mouseEvent (about, { 40.0f, 40.0f }));
    for (auto* c : editor->mainComponents())
        EXPECT_TRUE (c->isVisible()) << c->getName();
    EXPECT_FALSE (about.isVisible());
}

TEST_F (EditorTest, AStored51ReferenceIsTakenUpAgainFromARestoredState)
{
    // As a chunk brings it back: the entry as text, the processor not yet told.
    auto restored = ProcessorHarness::make (juce::AudioChannelSet::create7point1point4());
    // The entry is the text "1", set without telling the processor, so getMeterReference51 stays
    // false until the editor reads it.
    restored->setExtraProperty (juce::var ("1"), ExtraIds::meterRef51);
    ASSERT_FALSE (restored->getMeterReference51());
    {
        auto editor = openEditor (*restored);
        EXPECT_TRUE (restored->getMeterReference51());
        // The header still names the 7.1.4 bus layout while metering against the 5.1 reference.
        EXPECT_EQ (editor->getHeader().layoutText, "7.1.4");
    }

    auto fresh = ProcessorHarness::make (juce::AudioChannelSet::create7point1point4());
    auto editor = openEditor (*fresh);
    // With no stored entry the reference stays off when the editor opens.
    EXPECT_FALSE (fresh->getMeterReference51());
}

TEST_F (EditorTest, EveryOpeningDrawsWithTheSameTypefaces)
{
    // Each typeface holds its own copies of the font files, and the framework's caches keep the
    // ones drawn with for a while: new ones at every opening would pile up there.
    auto processor = ProcessorHarness::make();
    // Each call opens an editor, collects the typeface of the amber and the green theme, and
    // destroys the editor on return.
    const auto typefaces = [&processor]
    {
        auto editor = openEditor (*processor);
        auto& theme = editor->getTheme();
        std::vector<juce::Typeface::Ptr> faces;   // held, so that no new one can take an old one's address
        for (const auto type : { PhosphorThemeType::P3Amber, PhosphorThemeType::P1Green })
        {
            theme.setType (type);
            faces.push_back (theme.getTypeface());
        }
        return faces;
    };

    // Both calls must give the same two pointers in the same order, so a second opening reuses the
    // first one's typefaces; first[0] differing from first[1] shows the two themes draw with
    // different faces.
    const auto first = typefaces(), second = typefaces();
    ASSERT_NE (first[0], nullptr);
    EXPECT_NE (first[0], first[1]);
    EXPECT_EQ (second, first);
}

TEST_F (EditorTest, TheLoudnessPanelFitsInTheMeteringRowOnEveryLayoutAndReference)
{
    // Every bus layout is checked with the 5.1 reference off and on, each time on a new processor.
    for (const auto& layout : BusLayouts::all())
    {
        for (const bool reference51 : { false, true })
        {
            auto processor = ProcessorHarness::make (layout.set);
            processor->setExtraProperty (reference51, ExtraIds::meterRef51);
            auto editor = openEditor (*processor);
            auto& metering = editor->getMetering();
            auto& panel = metering.loudnessPanel;
            panel.timerCallback();   // takes up the layout and the reference

            const auto rowLayout = panel.getRowLayout();
            const juce::String what = juce::String (layout.name) + (reference51 ? " on the 5.1 reference" : "");
            // The fold-down is active exactly when the 5.1 reference is chosen and the layout
            // offers one.
            EXPECT_EQ (rowLayout.foldDownActive, reference51 && rowLayout.foldDownAvailable) << what;

            for (const int width : { 780, 1170 })
            {
                // 780 x 577 is the design size and 1170 x 866 is 1.5 times it.
                editor->setSize (width, width == 780 ? 577 : 866);
                const auto inWindow = [&] (juce::Rectangle<int> area)
                { return editor->getLocalArea (&panel, area); };
                const auto meteringRow = editor->getLocalArea (&metering, metering.getLocalBounds());
                const auto where = what + " at " + juce::String (width);

                // The panel keeps its design height in its own coordinates at both sizes; the
                // scaling comes from the editor's transform, which inWindow applies.
                ASSERT_EQ (panel.getHeight(), LoudnessPanel::designHeight) << where;
                EXPECT_TRUE (meteringRow.contains (inWindow (panel.getLocalBounds()))) << where;

                for (auto* child : panel.getChildren())
                    EXPECT_TRUE (panel.getLocalBounds().contains (child->getBounds()))
                        << where << ": " << child->getName() << " at " << child->getBounds().toString();

                // Everything a row draws (labels, values, the REF switch, "→ TRIM", the reset
                // button) lies in its 22 px band.
                for (int type = 0; type < LoudnessPanel::numRowTypes; ++type)
                {
                    // A negative y marks a row type this layout does not show, so there is no band
                    // to check.
                    const int y = LoudnessPanel::rowY (type, rowLayout);
                    if (y < 0)
                        continue;
                    const juce::Rectangle<int> band (0, y, panel.getWidth(), LoudnessPanel::rowHeight);
                    EXPECT_TRUE (panel.getLocalBounds().contains (band)) << where << ": row " << type << " at y " << y;
                    EXPECT_TRUE (meteringRow.contains (inWindow (band))) << where << ": row " << type;
                }
            }

            // Snapshots are written for one case only: 7.1.4 against the 5.1 reference, at both
            // sizes.
            if (juce::String (layout.name) == "7.1.4" && reference51)
            {
                editor->setSize (780, 577);
                GuiTestRig::snapshot (*editor, "editor-7.1.4-ref-5.1-780");
                editor->setSize (1170, 866);
                GuiTestRig::snapshot (*editor, "editor-7.1.4-ref-5.1-1170");
            }
        }
    }
}

TEST_F (EditorTest, Snapshots)
{
    auto processor = ProcessorHarness::make();
    auto editor = openEditor (*processor);
    GuiTestRig::snapshot (*editor, "editor-780-amber");
    // The click at 630, 17 in the header is the one TwoInstancesShareThePreferences uses to pick
    // green, so the second snapshot shows the green theme at 1170 x 866.
    GuiTestRig::click (editor->getHeader(), { 760.0f - 130.0f, 17.0f });
    editor->setSize (1170, 866);
    GuiTestRig::snapshot (*editor, "editor-1170-green");
}
