#pragma once

#include "EditorPreferences.h"
#include "EditorSizing.h"
#include "HeaderBar.h"
#include "PhosphorLookAndFeel.h"
#include "PhosphorTheme.h"
#include "TooltipStrip.h"
#include "UserGuides.h"
#include "UtilityRow.h"
#include "VersionWindowGui.h"
#include "controls/ControlsRow.h"
#include "controls/LoudnessPanelRefresh.h"
#include "controls/MeteringRegion.h"
#include "controls/ValueTabChain.h"
#include "presets/MPresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

class PluginProcessor;

/** The plug-in window's content. It owns the theme, the look-and-feel and every component; lays
    them out on a fixed 780 x 577 design grid scaled uniformly to the window; keeps the window at
    that aspect within limits taken from the display; remembers the user's display preferences;
    wires every component's callbacks to the processor; and shows the About window over a blurred
    picture of itself. Message thread only. */
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::MultiTimer,
                     public juce::ComponentListener
{
public:
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void timerCallback (int timerID) override;
    void componentVisibilityChanged (juce::Component&) override;

    // Operations the header's menu reaches.
    void showAbout();
    void openManual (int itemId);
    void showGuideNotFound();
    void openPresetFolder();
    void setDefaultSize();

    /** Re-reads the processor's channel layout into the header's text, repainting on change. */
    void refreshLayoutText();

    static constexpr int refreshTimerId = 0;

    // What tests and the window harness look at.
    PhosphorTheme& getTheme() noexcept { return theme; }
    PhosphorLookAndFeel& getPhosphorLookAndFeel() noexcept { return lookAndFeel; }
    HeaderBar& getHeader() noexcept { return header; }
    UtilityRow& getUtilityRow() noexcept { return utilityRow; }
    TooltipStrip& getTooltipStrip() noexcept { return tooltipStrip; }
    VersionWindowGui& getAboutWindow() noexcept { return aboutWindow; }
    MeteringRegion& getMetering() noexcept { return metering; }
    ControlsRow& getControls() noexcept { return controls; }
    MPresetManager& getPresetManager() noexcept { return presetManager; }
    const ValueTabChain& getTabChain() const noexcept { return tabChain; }
    UserGuides& getUserGuides() noexcept { return guides; }
    const juce::Image& getBlurredBackdrop() const noexcept { return blurredBackdrop; }

    /** The six components the About window hides. */
    std::array<juce::Component*, 6> mainComponents() noexcept;

private:
    void restoreMainView();
    void captureBlurredBackdrop();
    void updateResizeLimits();
    void setupTooltipCallbacks();
    std::optional<juce::Rectangle<int>> lookUpDisplay();
    void applyThemeChoice (PhosphorThemeType type);
    void applyBrightness (float offset);
    void storeWindowSize();
    void afterLoudnessRefresh();

    PluginProcessor& processor;
    PhosphorTheme theme;
    PhosphorLookAndFeel lookAndFeel;
    std::unique_ptr<EditorPreferences> preferences;
    ValueTabChain tabChain;
    LoudnessPanelRefresh loudnessRefresh;
    HeaderBar header;
    MeteringRegion metering;
    ControlsRow controls;
    UtilityRow utilityRow;
    TooltipStrip tooltipStrip;
    VersionWindowGui aboutWindow;
    MPresetManager presetManager;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> trimAttachment;
    std::optional<juce::Rectangle<int>> currentDisplay;
    juce::Image blurredBackdrop;
    UserGuides guides;
    int designHeight = EditorSizing::designHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
