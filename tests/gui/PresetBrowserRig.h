#pragma once

#include "gui/PhosphorTheme.h"
#include "presets/MPresetManager.h"
#include "presets/PresetTestRig.h"
#include "support/GuiTestRig.h"
#include "support/ProcessorHarness.h"

/** The preset browser as the editor holds it: a processor, a temporary library with its own
    favourites file, the theme with its fonts, alerts recorded instead of shown, and the browser at
    the size it has in a 780 x 577 editor, on a stand-in for the editor behind it. */
struct PresetBrowserRig
{
    /** Fills with the theme background and a few lines of text, so that the browser's see-through
        backdrop shows in snapshots as it does over the editor. */
    struct EditorStandIn : juce::Component
    {
        explicit EditorStandIn (PhosphorTheme& t) :
            theme (t)
        {
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (theme.getBackground());
            g.setColour (theme.getColour (0.3f));
            g.setFont (theme.getFont (12.0f));

            for (int y = 40; y < getHeight(); y += 24)
                g.drawText ("GAIN  COMPOSURE  GRIP  ENERGY  FORESIGHT  CEILING", 8, y, getWidth() - 16, 20,
                            juce::Justification::centredLeft);
        }

        /** Keys that nothing inside used arrive here, as they would reach the host. */
        bool keyPressed (const juce::KeyPress& key) override
        {
            keysLetThrough.add (key);
            return false;
        }

        PhosphorTheme& theme;
        juce::Array<juce::KeyPress> keysLetThrough;
    };

    PresetBrowserRig()
    {
        theme.loadEmbeddedTypefaces();
        root.createDirectory();
        standIn.setSize (width + 2 * margin, height + 2 * margin);
        standIn.setVisible (true);
    }

    ~PresetBrowserRig()
    {
        closeEditor();
    }

    /** Builds the browser as the editor does when it opens. */
    MPresetManager& openEditor()
    {
        manager = std::make_unique<MPresetManager> (*processor, root, settings);
        manager->setTheme (theme);
        standIn.addAndMakeVisible (*manager);
        manager->setBounds (margin, margin, width, height);
        return *manager;
    }

    void closeEditor() { manager.reset(); }

    /** A preset file whose gain is the given value. */
    juce::File writePreset (const juce::String& relativePath, float gainDb)
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        auto chunk = PresetTestRig::chunkWith (helper, "vd_t73_gain_s", gainDb);
        EXPECT_TRUE (file.replaceWithData (chunk.getData(), chunk.getSize()));
        return file;
    }

    /** The gain stored in a preset file. */
    float gainIn (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        helper.setStateInformation (data.getData(), (int) data.getSize());
        return PresetTestRig::parameterValue (helper, "vd_t73_gain_s");
    }

    float gain() { return PresetTestRig::parameterValue (*processor, "vd_t73_gain_s"); }
    void setGain (float db) { ProcessorHarness::setParameter (*processor, "vd_t73_gain_s", db); }

    juce::StringArray rowNames()
    {
        juce::StringArray names;
        for (const auto& f : manager->getStorage().getRows())
            names.add (f.getFileNameWithoutExtension());
        return names;
    }

    juce::StringArray alertTexts() const
    {
        juce::StringArray texts;
        for (const auto& a : seams.alerts)
            texts.add (a.title + " / " + a.message);
        return texts;
    }

    /** A click on a list row: on its star, or on its name. */
    void clickRow (int row, bool onStar)
    {
        auto& list = manager->getList();
        list.updateContent();
        const auto rowArea = list.getRowPosition (row, true);
        auto* rowComponent = list.getComponentAt (rowArea.getCentre());
        ASSERT_NE (rowComponent, nullptr);
        ASSERT_NE (rowComponent, &list);
        const auto star = MListBoxModel::starArea (list.getRowHeight());
        const auto at = onStar ? star.getCentre().toFloat() : juce::Point<float> ((float) rowComponent->getWidth() * 0.6f, (float) rowComponent->getHeight() * 0.5f);
        GuiTestRig::click (*rowComponent, at);
    }

    static juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }
    static juce::KeyPress commandS() { return juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0); }

    /** Paints the editor stand-in with the browser over it and writes it as a snapshot. */
    juce::Image snapshot (const juce::String& name)
    {
        GuiTestRig::pumpMessages (150);

        // triggerClick holds a button down until the mouse is seen to leave it, which never
        // happens without a mouse: let go of them as a real mouse-up would.
        std::function<void (juce::Component&)> release = [&release] (juce::Component& c)
        {
            if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->isDown())
                button->setState (juce::Button::buttonNormal);

            for (auto* child : c.getChildren())
                release (*child);
        };
        release (standIn);

        return GuiTestRig::snapshot (standIn, name);
    }

    static constexpr int width = 468, height = 323, margin = 12;

    GuiTestRig::FakeSeams seams;
    PresetTestRig::TempFolder temp;
    juce::File root { temp.folder.getChildFile ("Presets") };
    juce::File settings { temp.folder.getChildFile ("config/T73 Olvex_Presets.settings") };
    std::unique_ptr<PluginProcessor> processor { ProcessorHarness::make() };
    PluginProcessor helper;
    PhosphorTheme theme;
    EditorStandIn standIn { theme };
    std::unique_ptr<MPresetManager> manager;
};
