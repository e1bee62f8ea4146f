#pragma once

#include <juce_core/juce_core.h>

/** The texts of the meter readouts. Readouts show one decimal; -140 dB stands for nothing
    measured. The held-peak and match readouts use the typographic minus (U+2212), the plain
    readouts the hyphen-minus. */
namespace MeterText
{
/** U+2212, the minus sign of the readouts that are read at a glance. */
inline const juce::String typographicMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);

/** One decimal with a hyphen-minus; a value that rounds to zero reads "0.0" (never "-0.0"). */
inline juce::String oneDecimal (float v)
{
    if (!std::isfinite (v))
        v = -140.0f;

    if (std::abs (v) < 0.05f)
        return "0.0";

    return juce::String (v, 1);
}

/** A held input peak: "−140.0" for nothing held, else one decimal with the typographic minus.
    A non-finite value counts as nothing held. */
inline juce::String heldPeak (float h)
{
    if (!std::isfinite (h) || h <= -139.95f)
        return typographicMinus + "140.0";

    if (h < 0.0f)
        return typographicMinus + juce::String (-h, 1);

    return juce::String (h, 1);
}

/** The MATCH / DRIFT figure: typographic minus for negative values, else "+" (0 reads +0.0). */
inline juce::String matchFigure (float v)
{
    if (v < 0.0f)
        return typographicMinus + juce::String (-v, 1);

    return "+" + juce::String (v, 1);
}

/** Correlation: two decimals with "+" in front when not negative. */
inline juce::String correlation (float c)
{
    return (c >= 0.0f ? "+" : "") + juce::String (c, 2);
}
} // namespace MeterText
