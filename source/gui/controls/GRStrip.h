#pragma once

#include "gui/PhosphorTheme.h"
#include "metering/GRSample.h"

#include <array>
#include <functional>
#include <vector>

/** A scrolling picture of the limiter's gain reduction over the last six seconds: 180 columns,
    one per 33 ms tick, each with its sustained reduction as a filled area and the peak-catching
    reduction below it as a line. The depth of the scale is chosen with the − and + buttons, and a
    click on the picture leaves a marker with the peak reading of that column.

    The strip holds no processor: source is called once per tick for the newest column. */
class GRStrip : public juce::Component,
                public juce::Timer,
                public PhosphorTheme::Listener
{
public:
    using GRSample = ::GRSample;

    /** A click-to-mark reading. position is the column at the time of the click, age the ticks
        since, so the marker now lies at column position - age. */
    struct Marker
    {
        int position = 0;
        int age = 0;
        float value = 0.0f;
        int clickY = 0;
    };

    explicit GRStrip (PhosphorTheme& theme);
    ~GRStrip() override;

    std::function<void (const juce::String&)> onHoverText;
    /** Receives the new depth in dB (-4, -6, -8 or -12) after a button press. */
    std::function<void (int depthDb)> onRangeChanged;
    /** The newest column; called once per tick. */
    std::function<GRSample()> source;

    static constexpr int numColumns = 180;
    static constexpr int maxMarkers = 16;
    static constexpr int refreshIntervalMs = 33;
    static constexpr std::array<int, 4> depthTable{{-4, -6, -8, -12}};
    static inline const char* const helpText = "6 seconds of gain reduction history";

    /** The grid lines of a depth, from 0 dB down: about four steps of a whole number of dB. */
    static std::vector<int> gridLinesDb (int depthDb);

    int getRangeIndex() const noexcept { return rangeIndex; }
    int getDepthDb() const noexcept { return depthTable[(size_t) rangeIndex]; }

    /** Takes up a stored depth: a negative value selects the nearest depth (the lower index on a
        tie); zero, positive or non-finite values leave the depth as it is. */
    void restoreDepth (float storedDepthDb);

    /** Column i, 0 the oldest and 179 the newest. */
    const GRSample& column (int i) const noexcept { return history[(size_t) ((writeIndex + i) % numColumns)]; }
    const std::vector<Marker>& getMarkers() const noexcept { return markers; }
    int getHoveredButton() const noexcept { return hoveredButton; }

    // Geometry of the picture, for the current size and depth.
    float columnX (int i) const noexcept;
    float yForDb (float db) const noexcept;
    int columnAt (int mouseX) const noexcept;

    /** The label boxes of the visible markers, oldest first, placed so that they do not overlap. */
    std::vector<juce::Rectangle<float>> markerLabelBoxes() const;

    /** The area the last tick marked for repainting (empty when the picture did not change). */
    const juce::RectangleList<int>& getLastRefreshArea() const noexcept { return lastRefreshArea; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;
    void themeChanged() override;

private:
    enum Button
    {
        noButton = 0,
        minusButton = 1,
        plusButton = 2
    };

    int buttonAt (juce::Point<float> p) const noexcept;
    void setRangeIndex (int newIndex, bool notify);
    juce::Rectangle<int> plotArea() const noexcept;
    juce::String markerText (const Marker& m) const;

    void paintHeader (juce::Graphics&) const;
    void paintGrid (juce::Graphics&) const;
    void paintHistory (juce::Graphics&) const;
    void paintMarkers (juce::Graphics&) const;

    PhosphorTheme* theme;
    std::array<GRSample, numColumns> history{};
    int writeIndex = 0;
    std::vector<Marker> markers;
    int rangeIndex = 0;
    int hoveredButton = noButton;

    // Ticks since the newest column last differed from the one before: once it spans the whole
    // strip (and no marker moves) scrolling changes no pixel.
    int unchangedRun = numColumns;
    juce::RectangleList<int> lastRefreshArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRStrip)
};
