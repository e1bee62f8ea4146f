#pragma once

#include "PhosphorTheme.h"

class PluginProcessor;

/** The About window: the product logo on the left; product, version, build date, plug-in format
    and operating system on the right; the maker's web address at the bottom. The editor shows it
    over a blurred picture of itself; a click anywhere but on the link closes it. */
class VersionWindowGui : public juce::Component,
                         public PhosphorTheme::Listener
{
public:
    VersionWindowGui();
    ~VersionWindowGui() override;

    /** Set by the editor before the window is shown. */
    void setProcessor (PluginProcessor* p) noexcept { processor = p; }
    void setTheme (PhosphorTheme* t);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void themeChanged() override { repaint(); }

    /** The text block on the right, line by line. */
    juce::String infoText() const;

    /** The running system's name and version, as the About text shows it. */
    static juce::String systemDescription();

    /** The last four characters of a build date in the compiler's form, or the whole text when it
        is shorter than five characters. */
    static juce::String yearOf (const juce::String& buildDate);

    juce::HyperlinkButton link;
    juce::String versionText;
    juce::String buildDate;
    juce::String yearText;
    int showing = 0;
    static constexpr int referenceWidth = 480;
    static constexpr int referenceHeight = 250;

private:
    void drawLogo (juce::Graphics&, juce::Rectangle<float> box);

    PluginProcessor* processor = nullptr;
    PhosphorTheme* theme = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
