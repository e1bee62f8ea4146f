#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** The two simulated CRT phosphors of the editor. */
enum class PhosphorThemeType : std::int32_t
{
    P3Amber = 0,   ///< amber phosphor; the initial type
    P1Green = 1   ///< green phosphor
};

/** The editor's single source of colours and fonts. A small number, the level (0 dim ... 1 bright,
    0.95 hot white), becomes a colour of the current phosphor, shifted by the user's brightness
    offset; a nominal size becomes the current phosphor's font. Components register as listeners
    and repaint when the phosphor or the brightness changes. Message thread only. */
class PhosphorTheme
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** Called after the type or the brightness offset changed. */
        virtual void themeChanged() = 0;
    };

    PhosphorTheme();

    PhosphorThemeType getType() const noexcept { return type; }
    void setType (PhosphorThemeType newType);

    float getIntensityOffset() const noexcept { return intensityOffset; }
    /** Clamped to -1 ... 1; listeners hear of it only when the stored value changes. */
    void setIntensityOffset (float newOffset);

    juce::Colour getColour (float level) const noexcept;
    juce::Colour getBackground() const noexcept { return background; }

    /** The current phosphor's font for a nominal size (VT323 is drawn larger to match the optical
        size of Share Tech Mono). Every text of the editor takes its font from here: the typefaces
        draw the symbols the theme fonts lack from an embedded fallback face. */
    juce::Font getFont (float size) const;

    /** The typeface of the current phosphor (null until the typefaces are loaded). */
    juce::Typeface::Ptr getTypeface() const noexcept { return type == PhosphorThemeType::P3Amber ? amberTypeface : greenTypeface; }

    /** Takes the typefaces made from the embedded font files, VT323 first. They are made once per
        process and shared (EmbeddedFonts::sharedAmberTypeface); the editor calls this once when
        it is built. */
    void loadEmbeddedTypefaces();
    void setTypefaces (juce::Typeface::Ptr amber, juce::Typeface::Ptr green);

    /** Registering twice keeps one entry. Listeners are called in registration order; one may
        remove itself or others while being called. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    static constexpr float hotWhiteLevel = 0.95f;

private:
    void loadColours();
    void notifyListeners();

    PhosphorThemeType type = PhosphorThemeType::P3Amber;
    float intensityOffset = 0.0f;
    juce::Colour dimColour, brightColour, background;
    juce::Typeface::Ptr amberTypeface, greenTypeface;
    std::vector<Listener*> listeners;
    std::uint64_t listenerGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (PhosphorTheme)
};
