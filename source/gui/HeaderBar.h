#pragma once

#include "PhosphorTheme.h"

#include <functional>

/** The strip across the top of the editor: the maker's wordmark, the product title, the channel
    layout being processed, the brightness slider with its sun, the GREEN/AMBER switch and the menu
    button. It holds no plug-in state: theme clicks, brightness moves and menu choices go to the
    editor through callbacks, each called only when set. */
class HeaderBar : public juce::Component,
                  public PhosphorTheme::Listener
{
public:
    HeaderBar (PhosphorTheme& theme, std::function<void (PhosphorThemeType)> onThemeChange,
               std::function<void (float)> onBrightnessChange);
    ~HeaderBar() override;

    std::function<void (const juce::String&)> onHoverText;
    std::function<void()> onAbout;
    std::function<void (int)> onOpenManual;
    std::function<void()> onOpenPresetFolder;
    std::function<void()> onSetDefaultSize;

    void resized() override;
    void paint (juce::Graphics&) override;
    void themeChanged() override { repaint(); }
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Shows the menu, tied to this bar: closing the editor while it is open dismisses it, and a
        choice that arrives after the bar is gone does nothing. */
    void openMenu();

    /** The menu's item IDs. */
    enum MenuItem
    {
        aboutItem = 1,
        quickGuidesItem = 4,
        guideEnDarkItem = 8,
        guideEnPrintItem = 9,
        guideDeDarkItem = 10,
        guideDePrintItem = 11,
        guideJaDarkItem = 12,
        guideJaPrintItem = 13,
        openPresetFolderItem = 14,
        setDefaultSizeItem = 15
    };

    /** The product's online quick-guide page. */
    static const juce::URL quickGuideUrl;

    /** The help text for a point in the bar's coordinates (empty outside every area). */
    juce::String helpTextAt (juce::Point<int> p) const;

    /** Written by the editor; repaint after changing it. */
    juce::String layoutText { "STEREO" };

    juce::Slider& getBrightnessSlider() noexcept { return brightnessSlider; }

private:
    struct MenuLookAndFeel : juce::LookAndFeel_V4
    {
        explicit MenuLookAndFeel (PhosphorTheme& t) :
            theme (t)
        {
        }
        juce::Font getPopupMenuFont() override { return theme.getFont (14.0f); }
        PhosphorTheme& theme;
    };

    juce::Rectangle<int> menuButtonArea() const;
    bool inThemeSwitch (juce::Point<int> p) const;
    void handleMenuResult (int itemId);

    PhosphorTheme& theme;
    juce::Slider brightnessSlider;
    std::function<void (PhosphorThemeType)> onThemeChange;
    std::function<void (float)> onBrightnessChange;
    MenuLookAndFeel menuLookAndFeel;
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
