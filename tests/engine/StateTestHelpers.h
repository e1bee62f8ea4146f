#pragma once

#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "engine/ParameterIds.h"

#include <cmath>
#include <string>

/** Building and inspecting state chunks in the state, A/B and fixture tests. */
namespace StateTestHelpers
{
inline juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (PluginProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** A chunk in copyXmlToBinary's layout around any text, with the length field given or true. */
inline juce::MemoryBlock rawChunk (const std::string& text, juce::int64 declaredLength = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) (juce::uint32) (declaredLength >= 0 ? declaredLength : (juce::int64) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline float value (PluginProcessor& p, const juce::String& id)
{
    auto* param = p.getParameterTree().getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

/** The XML text of a saved chunk (between the 8-byte header and the trailing zero). */
inline juce::String xmlText (const juce::MemoryBlock& chunk)
{
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
}

/** Every parameter finite, inside its range, one "PARAM" child each, and the mirrors agree. */
inline void expectConsistent (PluginProcessor& p, const std::string& context)
{
    auto& tree = p.getParameterTree();
    for (const auto& id : p.parameterIds)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id));
        ASSERT_NE (param, nullptr) << context;
        const auto v = value (p, id);
        const auto& range = param->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (v)) << context << " " << id;
        EXPECT_GE (v, range.start) << context << " " << id;
        EXPECT_LE (v, range.end) << context << " " << id;

        int children = 0;
        for (const auto& child : tree.state)
            if (child.getProperty ("id").toString() == id)
                ++children;
        EXPECT_EQ (children, 1) << context << " " << id;
    }

    // MATCH's mirror follows the capture, not the switch; the meter row has none.
    for (const auto& row : ParameterTable::rows)
    {
        if (row.kind != ParameterTable::Kind::hostMeter && row.index != ParameterTable::match)
        {
            EXPECT_FLOAT_EQ (p.getMirror (row.index), value (p, row.id)) << context << " mirror of " << row.id;
        }
    }
}
}
