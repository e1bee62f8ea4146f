#pragma once

#include "gui/PhosphorLookAndFeel.h"
#include "support/GuiTestRig.h"
#include "support/ProcessorHarness.h"

/** A processor, the theme with its fonts, the look-and-feel and a stand-in for the editor window
    (780 x 577 design units, optionally shown at a larger scale), as components meet them in the
    plug-in. */
struct ThemedRig
{
    static PhosphorTheme& loaded (PhosphorTheme& t)
    {
        t.loadEmbeddedTypefaces();
        return t;
    }

    explicit ThemedRig (float scale = 1.0f)
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (juce::roundToInt (780.0f * scale), juce::roundToInt (577.0f * scale));
        window.addAndMakeVisible (content);
        content.setBounds (0, 0, 780, 577);
        content.setTransform (juce::AffineTransform::scale (scale));
    }

    ~ThemedRig()
    {
        window.setLookAndFeel (nullptr);
    }

    void setTheme (PhosphorThemeType type, float offset)
    {
        theme.setType (type);
        theme.setIntensityOffset (offset);
        lookAndFeel.applyTheme();
        window.sendLookAndFeelChange();
    }

    juce::AudioProcessorValueTreeState& parameters() { return processor->getParameterTree(); }

    float parameter (const juce::String& id) { return parameters().getRawParameterValue (id)->load(); }
    void setParameter (const juce::String& id, float value) { ProcessorHarness::setParameter (*processor, id, value); }

    std::unique_ptr<PluginProcessor> processor = ProcessorHarness::make();
    PhosphorTheme theme;
    PhosphorLookAndFeel lookAndFeel { loaded (theme) };
    juce::Component window, content;   ///< window pixels, and the design-unit area inside it
};
