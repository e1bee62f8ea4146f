/*
 * Plots a scrolling history of gain-reduction samples, pulled from source once per timer tick, as
 * a filled sustained curve with bright peak strokes under a dB grid whose depth is one entry of
 * depthTable. The header's minus and plus buttons step that entry and report the new depth through
 * onRangeChanged, while restoreDepth picks the nearest entry silently. A click in the plot drops a
 * marker holding that column's peak; markers age each tick, scroll left with the picture and
 * vanish past the left edge. Plot coordinates run from x 30 to width - 10 and from y 25 (0 dB) to
 * height - 5.
 */
#include "GRStrip.h"

#include "MeterText.h"
#include "gui/JuceCompat.h"

#include <cmath>

namespace
{
constexpr float dashPattern[] = {3.0f, 5.0f};

// Samples match only when both sustained and peak are equal; timerCallback uses this to skip
// repaints that would change nothing.
bool sameSample (const GRSample& a, const GRSample& b) noexcept
{
    return a.sustained == b.sustained && a.peak == b.peak;
}
} // namespace

GRStrip::GRStrip (PhosphorTheme& t)
    : theme (&t)
{
    markers.reserve (maxMarkers + 1);
    theme->addListener (this);
    startTimer (refreshIntervalMs);
}

GRStrip::~GRStrip()
{
    stopTimer();
    theme->removeListener (this);
}

//==============================================================================
void GRStrip::restoreDepth (float storedDepthDb)
{
    // Only negative depths are taken; zero, positive and NaN leave the range as it is.
    if (!(storedDepthDb < 0.0f))
        return;

    int nearest = 0;
    // Picks the entry nearest by distance; ties keep the lower index because the comparison is
    // strict.
    for (int i = 1; i < (int) depthTable.size(); ++i)
        if (std::abs (storedDepthDb - (float) depthTable[(size_t) i]) < std::abs (storedDepthDb - (float) depthTable[(size_t) nearest]))
            nearest = i;

    setRangeIndex (nearest, false);
}

void GRStrip::setRangeIndex (int newIndex, bool notify)
{
    // Out-of-range indices are clamped, and an unchanged index returns before notifying or
    // repainting; restoreDepth passes false so a restored depth is not reported back.
    newIndex = juce::jlimit (0, (int) depthTable.size() - 1, newIndex);
    if (newIndex == rangeIndex)
        return;

    rangeIndex = newIndex;

    if (notify && onRangeChanged)
        onRangeChanged (getDepthDb());

    repaint();
}

//==============================================================================
float GRStrip::columnX (int i) const noexcept
{
    // Spreads the columns evenly: column 0 at x = 30, the last at width - 10.
    return 30.0f + (float) i * (float) (getWidth() - 40) / (float) (numColumns - 1);
}

float GRStrip::yForDb (float db) const noexcept
{
    // Both db and the depth are zero or below, so the ratio runs 0 to 1: at depth -12, -6 dB lands
    // halfway down the plot. Non-finite values are drawn on the 0 dB line.
    const float fraction = std::isfinite (db) ? juce::jlimit (0.0f, 1.0f, db / (float) getDepthDb()) : 0.0f;
    return 25.0f + fraction * (float) (getHeight() - 30);
}

int GRStrip::columnAt (int mouseX) const noexcept
{
    // Inverse of columnX, rounded to the nearest column and clamped; the width floor of 1 keeps a
    // very narrow strip from dividing by zero or a negative width.
    const float width = (float) juce::jmax (1, getWidth() - 40);
    return juce::jlimit (0, numColumns - 1, juce::roundToInt ((float) (mouseX - 30) / width * (float) (numColumns - 1)));
}

juce::Rectangle<int> GRStrip::plotArea() const noexcept
{
    // The picture and its markers, with a pixel of room for anti-aliased edges.
    return juce::Rectangle<int> (29, 24, getWidth() - 38, getHeight() - 28).getIntersection (getLocalBounds());
}

int GRStrip::buttonAt (juce::Point<float> p) const noexcept
{
    // Both buttons share the 14-pixel row from y 5.5 to 19.5; minus spans width - 124 to width -
    // 110 and plus width - 74 to width - 60, where paintHeader draws them.
    if (!(p.y >= 5.5f && p.y < 19.5f))
        return noButton;

    const float w = (float) getWidth();
    if (p.x >= w - 124.0f && p.x < w - 110.0f)
        return minusButton;
    if (p.x >= w - 74.0f && p.x < w - 60.0f)
        return plusButton;

    return noButton;
}

juce::String GRStrip::markerText (const Marker& m) const
{
    return MeterText::oneDecimal (m.value) + " dB";
}

std::vector<juce::Rectangle<float>> GRStrip::markerLabelBoxes() const
{
    std::vector<juce::Rectangle<float>> placed;
    const auto font = theme->getFont (10.0f);
    const float left = 30.0f, right = (float) getWidth() - 10.0f, top = 25.0f, bottom = (float) getHeight() - 5.0f;

    for (const auto& m : markers)
    {
        // A marker's current column is its click column minus the ticks since; markers off either
        // end get no box, and paintMarkers skips the same ones so boxes stay in marker order.
        const int c = m.position - m.age;
        if (c < 0 || c >= numColumns)
            continue;

        const float width = JuceCompat::stringWidth (font, markerText (m)) + 10.0f;
        const float height = font.getHeight() + 4.0f;

        // Wanted under the click, then kept inside the plot (the lower limits win).
        float x = columnX (c) - width * 0.5f;
        float y = (float) m.clickY + 6.0f;
        // When a box is larger than the plot, the lower limits win and it pins to the left and top
        // edges.
        x = juce::jmax (left, juce::jmin (x, right - width));
        y = juce::jmax (top, juce::jmin (y, bottom - height));
        juce::Rectangle<float> box (x, y, width, height);

        // Below any label it overlaps, pass after pass, until it rests or reaches the bottom.
        const int maxExtraPasses = (int) placed.size() + 3;
        bool atBottom = false;

        for (int pass = 0; pass <= maxExtraPasses && !atBottom; ++pass)
        {
            bool moved = false;

            for (const auto& other : placed)
            {
                if (!box.intersects (other))
                    continue;

                // With no room below the overlapped label, the box is pinned to the bottom and may
                // still overlap.
                if (other.getBottom() + 2.0f + height > bottom)
                {
                    box.setY (bottom - height);
                    atBottom = true;
                    break;
                }

                box.setY (other.getBottom() + 2.0f);
                moved = true;
            }

            if (!moved)
                break;
        }

        placed.push_back (box);
    }

    return placed;
}

//==============================================================================
void GRStrip::timerCallback()
{
    const GRSample sample = source ? source() : GRSample{};

    // Scrolling a strip of identical columns by one more identical column changes nothing.
    const bool pictureUnchanged = unchangedRun >= numColumns && sameSample (sample, column (numColumns - 1)) && markers.empty();
    // Length of the current run of identical samples, capped at numColumns; a differing sample
    // restarts it at 1.
    unchangedRun = sameSample (sample, column (numColumns - 1)) ? juce::jmin (unchangedRun + 1, numColumns) : 1;

    history[(size_t) writeIndex] = sample;
    // history is a ring buffer; writeIndex wraps at numColumns.
    writeIndex = (writeIndex + 1) % numColumns;

    for (auto& m : markers)
        ++m.age;

    // A marker is removed once its age exceeds its click column, when its current column would be
    // negative.
    markers.erase (std::remove_if (markers.begin(), markers.end(), [] (const Marker& m)
                                   { return m.position < m.age; }),
                   markers.end());

    // lastRefreshArea holds what this tick repainted and stays empty when the repaint was skipped.
    lastRefreshArea.clear();
    if (!pictureUnchanged)
    {
        lastRefreshArea.add (plotArea());
        repaint (plotArea());
    }
}

void GRStrip::themeChanged()
{
    repaint();
}

//==============================================================================
void GRStrip::paint (juce::Graphics& g)
{
    g.fillAll (theme->getBackground());
    paintHeader (g);
    paintGrid (g);
    paintHistory (g);
    paintMarkers (g);
}

void GRStrip::paintHeader (juce::Graphics& g) const
{
    const int w = getWidth();
    const float plotWidth = (float) (w - 40);

    g.setColour (theme->getColour (0.3f));
    g.setFont (theme->getFont (10.0f));
    g.drawText ("GAIN REDUCTION", juce::Rectangle<int> (30, 0, 200, 25), juce::Justification::centredLeft, false);

    g.setFont (theme->getFont (9.0f));
    g.drawText ("-3s", juce::Rectangle<float> (30.0f + plotWidth / 2.0f - 10.0f, 0.0f, 30.0f, 25.0f),
                juce::Justification::bottomRight, false);
    g.drawText ("NOW", juce::Rectangle<float> ((float) w - 40.0f, 0.0f, 30.0f, 25.0f), juce::Justification::bottomRight, false);

    g.setFont (theme->getFont (10.0f));

    const auto drawButton = [&] (float x, const juce::String& text, bool enabled, bool hovered)
    {
        const float outline = enabled ? (hovered ? 0.7f : 0.18f) : 0.18f;
        const float label = enabled ? (hovered ? 0.7f : 0.3f) : 0.18f;
        const juce::Rectangle<float> box (x, 5.5f, 14.0f, 14.0f);

        g.setColour (theme->getColour (outline));
        g.drawRect (box, 1.0f);
        g.setColour (theme->getColour (label));
        g.drawText (text, box, juce::Justification::centred, false);
    };

    drawButton ((float) w - 124.0f, MeterText::typographicMinus, rangeIndex < 3, hoveredButton == minusButton);
    drawButton ((float) w - 74.0f, "+", rangeIndex > 0, hoveredButton == plusButton);

    g.setColour (theme->getColour (0.7f));
    g.drawText (juce::String (getDepthDb()), juce::Rectangle<int> (w - 106, 6, 28, 14), juce::Justification::centred, false);
}

std::vector<int> GRStrip::gridLinesDb (int depthDb)
{
    const int m = -depthDb;
    const int step = juce::jmax (1, (m + 3) / 4);

    std::vector<int> lines;
    for (int k = 0; k <= m / step; ++k)
        lines.push_back (-k * step);

    return lines;
}

void GRStrip::paintGrid (juce::Graphics& g) const
{
    const float right = (float) getWidth() - 10.0f;
    g.setFont (theme->getFont (9.0f));

    for (const int db : gridLinesDb (getDepthDb()))
    {
        const float y = yForDb ((float) db);

        // The 0 dB line is drawn brighter than the others.
        g.setColour (theme->getColour (db == 0 ? 0.3f : 0.18f));
        g.drawDashedLine ({30.0f, y, right, y}, dashPattern, 2, 1.0f);

        g.setColour (theme->getColour (0.4f));
        g.drawText (juce::String (db), juce::Rectangle<float> (0.0f, y - 6.0f, 27.0f, 12.0f), juce::Justification::centredRight, false);
    }
}

void GRStrip::paintHistory (juce::Graphics& g) const
{
    const float right = (float) getWidth() - 10.0f;

    juce::Path area;
    // The fill runs from the 0 dB line down along the sustained curve and back along the top, so
    // deeper reduction fills more.
    area.startNewSubPath (30.0f, 25.0f);
    for (int i = 0; i < numColumns; ++i)
        area.lineTo (columnX (i), yForDb (column (i).sustained));
    area.lineTo (right, 25.0f);
    area.closeSubPath();

    g.setColour (theme->getColour (0.55f).withAlpha ((juce::uint8) 0x66));
    g.fillPath (area);

    g.setColour (theme->getColour (0.85f));
    for (int i = 0; i < numColumns; ++i)
    {
        const auto& s = column (i);
        // Where the peak lies below the sustained value, a bright stroke spans the extra reduction
        // in that column.
        if (s.sustained > s.peak)
            g.drawLine (columnX (i), yForDb (s.sustained), columnX (i), yForDb (s.peak), 1.0f);
    }

    g.setColour (theme->getColour (0.3f));
    g.drawDashedLine ({right, 25.0f, right, (float) getHeight() - 5.0f}, dashPattern, 2, 1.0f);
}

void GRStrip::paintMarkers (juce::Graphics& g) const
{
    if (markers.empty())
        return;

    const auto boxes = markerLabelBoxes();
    g.setFont (theme->getFont (10.0f));

    size_t boxIndex = 0;
    for (const auto& m : markers)
    {
        const int c = m.position - m.age;
        if (c < 0 || c >= numColumns)
            continue;

        const float x = columnX (c);
        g.setColour (theme->getColour (0.7f).withAlpha ((juce::uint8) 0xB2));
        g.drawLine (x, 25.0f, x, (float) getHeight() - 5.0f, 1.0f);

        // boxIndex advances only for drawn markers, matching the skipping in markerLabelBoxes.
        const auto& box = boxes[boxIndex++];
        g.setColour (theme->getBackground().withAlpha ((juce::uint8) 0xEB));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (theme->getColour (0.7f));
        g.drawRoundedRectangle (box, 2.0f, 1.0f);
        g.setColour (theme->getColour (0.85f));
        g.drawText (markerText (m), box.toNearestInt(), juce::Justification::centred, false);
    }
}

//==============================================================================
void GRStrip::mouseMove (const juce::MouseEvent& e)
{
    const int button = buttonAt (e.position);
    if (button != hoveredButton)
    {
        hoveredButton = button;
        // Only the header strip is repainted when the hovered button changes.
        repaint (0, 0, getWidth(), 25); // the buttons' strip
    }
}

void GRStrip::mouseEnter (const juce::MouseEvent&)
{
    if (onHoverText)
        onHoverText (helpText);
}

void GRStrip::mouseExit (const juce::MouseEvent&)
{
    if (onHoverText)
        onHoverText ({});

    if (hoveredButton != noButton)
    {
        hoveredButton = noButton;
        repaint (0, 0, getWidth(), 25);
    }
}

void GRStrip::mouseDown (const juce::MouseEvent& e)
{
    switch (buttonAt (e.position))
    {
        case minusButton:
            // Minus steps the index up to at most 3 and plus steps it down to 0, the same limits
            // paintHeader uses to dim each button.
            if (rangeIndex < 3)
                setRangeIndex (rangeIndex + 1, true);
            return;

        case plusButton:
            if (rangeIndex > 0)
                setRangeIndex (rangeIndex - 1, true);
            return;

        default:
            break;
    }

    // Clicks left of the plot or right of its end line place no marker.
    if (e.x < 30 || e.x > getWidth() - 10)
        return;

    const int c = columnAt (e.x);
    // At maxMarkers the oldest marker is dropped before the new one is added.
    if ((int) markers.size() >= maxMarkers)
        markers.erase (markers.begin());

    // The marker keeps the clicked column's peak at click time and the click's y, where its label
    // is placed first.
    markers.push_back ({c, 0, column (c).peak, e.y});
    repaint();
}
