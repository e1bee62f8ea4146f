/*
 * Pure size arithmetic for the editor: resize limits from a display area, the first window size
 * from the stored width, the design-unit layout and the preset manager's placement. Derived sizes
 * keep the design's aspect ratio through roundEven. With no display, the fallback limits apply.
 */
#include "EditorSizing.h"

#include <cmath>

namespace EditorSizing
{
namespace
{
    /** Rounds to nearest, ties to even (the rounding the size rules are written for). */
    int roundEven (double v)
    {
        // nearbyint follows the current rounding mode, ties to even in the default mode, so 2.5
        // gives 2.
        return (int) std::nearbyint (v);
    }
}   // namespace

Limits limitsFor (std::optional<juce::Rectangle<int>> userArea)
{
    if (! userArea.has_value() || userArea->isEmpty())
        return { designWidth, designHeight, designWidth * fallbackMaxScale, designHeight * fallbackMaxScale };

    const int maxW = roundEven (0.9 * userArea->getWidth());
    const int maxH = roundEven (0.9 * userArea->getHeight());
    // E.g. a 1920 x 1080 area gives limits from 624 x 462 up to 1728 x 972.
    return { std::min (maxW, 624), std::min (maxH, 462), maxW, maxH };
}

juce::Point<int> initialSize (const juce::var& storedWidth, std::optional<juce::Rectangle<int>> userArea)
{
    int w = 0;
    if (storedWidth.isString())
        w = storedWidth.toString().trim().getIntValue();
    else if (storedWidth.isInt() || storedWidth.isInt64() || storedWidth.isDouble() || storedWidth.isBool())
    {
        const double d = (double) storedWidth;
        // Non-finite or very large numbers count as no width, so the design size is used.
        w = std::isfinite (d) && std::abs (d) < 1.0e6 ? (int) d : 0;
    }

    int h;
    if (w > 0)
        h = roundEven (w * (double) designHeight / designWidth);
    else
    {
        w = designWidth;
        h = designHeight;
    }

    if (userArea.has_value() && ! userArea->isEmpty())
    {
        const double dw = userArea->getWidth(), dh = userArea->getHeight();

        // Width is clamped first, then height: a stored 1560 on a 1280 x 800 area becomes 1152 x
        // 852, then 973 x 720.
        if (w > 0.9 * dw)
        {
            w = (int) std::floor (0.9 * dw);
            h = roundEven (0.9 * dw * designHeight / designWidth);
        }
        if (h > 0.9 * dh)
        {
            h = (int) std::floor (0.9 * dh);
            w = roundEven (0.9 * dh * designWidth / designHeight);
        }
    }
    else
    {
        const auto limits = limitsFor (std::nullopt);
        if (w > limits.maxWidth)
        {
            w = limits.maxWidth;
            h = limits.maxHeight;
        }
    }

    return { w, h };
}

Layout layoutFor (int height)
{
    auto area = juce::Rectangle<int> (0, 0, designWidth, height);
    auto take = [] (juce::Rectangle<int>& r, int amount, bool fromTop)
    {
        // Capping at what is left keeps small heights from giving negative sizes; later parts just
        // come out empty.
        amount = std::min (amount, r.getHeight());
        return fromTop ? r.removeFromTop (amount) : r.removeFromBottom (amount);
    };

    take (area, 8, true);
    take (area, 6, false);
    Layout l;
    l.header = take (area, 34, true);
    take (area, 4, true);
    l.tooltip = take (area, 22, false);
    take (area, 2, false);
    l.utility = take (area, 30, false);
    take (area, 4, false);
    l.controls = take (area, 84, false);
    take (area, 4, false);
    // At the design height the metering area is what remains: 379 units tall, starting at 46.
    l.metering = area;

    for (auto* r : { &l.header, &l.metering, &l.controls, &l.utility, &l.tooltip })
        *r = r->withX (10).withWidth (760);

    l.about = { 117, 135, 546, 284 };
    return l;
}

juce::Rectangle<int> presetManagerBounds (int windowWidth, int windowHeight)
{
    const float W = (float) windowWidth, H = (float) windowHeight;
    const int w = (int) (0.6f * W);
    const int h = (int) (0.56f * H);
    const int x = (int) (0.45f * (W - (float) w));
    const int y = (int) (0.05f * (H - (float) h));
    return { x, y, w, h };
}
}   // namespace EditorSizing
