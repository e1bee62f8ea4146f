#pragma once

#include <array>
#include <cstddef>

#include "ParameterIds.h"

/** Every parameter of the plug-in, one row each. The parameter layout, the processor's atomic
    mirrors (one per row, indexed by ParameterTable::Index) and the renderer's command-line options
    are all made from these rows.

    Version hints: a row's versionHint is the version hint of its juce::ParameterID, which AU and
    VST3 hosts use to tell parameters added by a later release from the ones an older session
    knows. Every parameter of the first release carries 1. A parameter added later takes the next
    number after the largest hint in the table, and a hint, once released, never changes: changing
    it makes hosts treat the parameter as a new one. */
namespace ParameterTable
{
/** The rows in parameter order; the index of a row is also the index of its mirror. */
enum Index
{
    gain,
    composure,
    grip,
    energy,
    foresight,
    ceiling,
    trim,
    bypass,
    match,
    gainReduction,
    count
};

enum class Kind
{
    continuous,   // a float parameter the user moves
    toggle,   // a bool parameter shown as "ON"/"OFF"
    hostMeter   // the gain-reduction meter, made only for the wrappers whose hosts read it
};

enum class Text
{
    plainNumber,   // "37.5": up to six significant digits, no unit
    decibels,   // "-1.0 dB": one decimal and a unit
    onOff   // "ON" / "OFF"
};

struct Row
{
    Index index;
    const char* id;
    const char* name;
    float minimum, maximum, step, defaultValue;
    Kind kind;
    Text text;
    const char* unit;   // what the renderer's messages print after a value ("dB" or "")
    int versionHint;
};

// clang-format off
    inline constexpr std::array<Row, count> rows { {
        { gain,          ParameterIds::gain,          "Gain",           -12.0f, 12.0f, 0.1f,   0.0f,  Kind::continuous, Text::decibels,    "dB", 1 },
        { composure,     ParameterIds::composure,     "Composure",        0.0f, 100.0f, 0.1f, 50.0f,  Kind::continuous, Text::plainNumber, "",   1 },
        { grip,          ParameterIds::grip,          "Grip",             0.0f, 100.0f, 0.1f, 50.0f,  Kind::continuous, Text::plainNumber, "",   1 },
        { energy,        ParameterIds::energy,        "Energy",           0.0f, 100.0f, 0.1f, 50.0f,  Kind::continuous, Text::plainNumber, "",   1 },
        { foresight,     ParameterIds::foresight,     "Foresight",        0.0f, 100.0f, 0.1f, 50.0f,  Kind::continuous, Text::plainNumber, "",   1 },
        { ceiling,       ParameterIds::ceiling,       "Ceiling",        -24.0f, 0.0f, 0.1f,  -1.0f,   Kind::continuous, Text::decibels,    "dB", 1 },
        { trim,          ParameterIds::trim,          "Trim",           -12.0f, 6.0f, 0.1f,   0.0f,   Kind::continuous, Text::decibels,    "dB", 1 },
        { bypass,        ParameterIds::bypass,        "Bypass",           0.0f, 1.0f, 1.0f,   0.0f,   Kind::toggle,     Text::onOff,       "",   1 },
        { match,         ParameterIds::match,         "Match",            0.0f, 1.0f, 1.0f,   0.0f,   Kind::toggle,     Text::onOff,       "",   1 },
        { gainReduction, ParameterIds::gainReduction, "Gain Reduction",   0.0f, 1.0f, 0.001f, 0.0f,   Kind::hostMeter,  Text::plainNumber, "",   1 },
    } };
// clang-format on

constexpr bool rowsAreInIndexOrder() noexcept
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if ((std::size_t) rows[i].index != i)
            return false;
    return true;
}
static_assert (rowsAreInIndexOrder(), "each row sits at its own index");

constexpr const Row& row (Index index) noexcept { return rows[(std::size_t) index]; }
}
