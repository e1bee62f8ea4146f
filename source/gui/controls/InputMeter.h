#pragma once

#include "gui/PhosphorTheme.h"

#include <array>
#include <functional>

/** Two vertical bars showing the input level over 60 dB, each with its held sample peak as a line
    and as a readout above the bar. A click on a bar asks to clear that side's held peak.

    The meter holds no processor: onRefresh fills level and peakHold on every 33 ms tick, and only
    the parts of the picture whose pixels change are repainted. */
class InputMeter : public juce::Component,
                   public juce::Timer,
                   public PhosphorTheme::Listener
{
public:
    explicit InputMeter (PhosphorTheme& theme);
    ~InputMeter() override;

    /** Asks to clear one held peak: false = left bar, true = right bar. */
    std::function<void (bool rightSide)> onResetPeak;
    std::function<void (const juce::String&)> onHoverText;
    /** Fills level and peakHold; called on every tick. */
    std::function<void (InputMeter&)> onRefresh;

    /** Current input level and held input peak (dB), left and right; -140 is silence. */
    std::array<float, 2> level{{-140.0f, -140.0f}};
    std::array<float, 2> peakHold{{-140.0f, -140.0f}};

    static constexpr int refreshIntervalMs = 33;
    static constexpr int barTop = 16, barWidth = 12;
    static constexpr std::array<int, 2> barX{{16, 55}};
    static inline const char* const helpText = "Input peak \xe2\x80\x94 sample peak with hold. Click to reset.";

    /** Fraction of the bar a level fills: -60 dB and below is empty, 0 dB and above is full. */
    static float fillFraction (float db) noexcept;

    /** The bar under a point (0 left, 1 right) or -1. */
    int barAt (juce::Point<int> p) const noexcept;

    int getHoveredBar() const noexcept { return hoveredBar; }

    /** The area the last tick marked for repainting (empty when nothing changed). */
    const juce::RectangleList<int>& getLastRefreshArea() const noexcept { return lastRefreshArea; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    void themeChanged() override;

private:
    /** What one bar shows, in the terms its pixels depend on. */
    struct BarFace
    {
        int fillPixels = 0, holdPixels = -1;
        juce::String readout;

        bool operator== (const BarFace& o) const noexcept
        {
            return fillPixels == o.fillPixels && holdPixels == o.holdPixels && readout == o.readout;
        }
    };

    BarFace faceOf (int side) const;
    juce::Rectangle<int> barArea (int side) const noexcept;
    void setHoveredBar (int bar);

    PhosphorTheme* theme;
    int hoveredBar = -1;
    std::array<BarFace, 2> shownFaces;
    juce::RectangleList<int> lastRefreshArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMeter)
};
