// libFuzzer target for the state-chunk reader: whatever bytes a host hands to setStateInformation
// go through StateChunk::read. Besides the sanitizers' findings (crash, overflow, leak, undefined
// behaviour) it aborts when a tree it would install breaks one of the promises restore relies on:
// every parameter has exactly one "PARAM" child with a finite value inside its range, no "ABSlots"
// child, bounded nesting, and what is saved from it reads back to the same tree.
//
// Built by cmake/Fuzzers.cmake (OLVEX_BUILD_FUZZERS, clang only) and run by scripts/run-fuzz.sh.

#include "engine/ParameterIds.h"
#include "engine/StateChunk.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// The processor's parameter table (ranges and defaults as in PluginProcessor::createParameterLayout),
// including the meter parameter that exists under the plug-in wrappers.
const std::vector<StateChunk::ParameterSpec>& parameters()
{
    static const std::vector<StateChunk::ParameterSpec> specs {
        { ParameterIds::gain, -12.0f, 12.0f, 0.0f },
        { ParameterIds::composure, 0.0f, 100.0f, 50.0f },
        { ParameterIds::grip, 0.0f, 100.0f, 50.0f },
        { ParameterIds::energy, 0.0f, 100.0f, 50.0f },
        { ParameterIds::foresight, 0.0f, 100.0f, 50.0f },
        { ParameterIds::ceiling, -24.0f, 0.0f, -1.0f },
        { ParameterIds::trim, -12.0f, 6.0f, 0.0f },
        { ParameterIds::bypass, 0.0f, 1.0f, 0.0f },
        { ParameterIds::match, 0.0f, 1.0f, 0.0f },
        { ParameterIds::gainReduction, 0.0f, 1.0f, 0.0f },
    };
    return specs;
}

const juce::Identifier stateType ("T73Olvex");

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state chunk invariant broken: %s\n", what);
        std::abort();
    }
}

int depthOf (const juce::ValueTree& root)
{
    // iterative, so a broken depth limit shows as a finding instead of a stack overflow here
    int deepest = 0;
    std::vector<std::pair<juce::ValueTree, int>> pending { { root, 1 } };

    while (! pending.empty())
    {
        auto [tree, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        for (const auto& child : tree)
            pending.push_back ({ child, depth + 1 });
    }

    return deepest;
}

bool sameNumber (double a, double b)
{
    return std::abs (a - b) <= 1.0e-9 * std::max (1.0, std::abs (a));
}

/** Equivalent trees, numbers compared with a tolerance (writing a double and reading it back may
    change its last bit). */
bool sameTree (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != b.getNumChildren())
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        if (! b.hasProperty (name))
            return false;

        const auto& va = a.getProperty (name);
        const auto& vb = b.getProperty (name);

        if (va.isDouble() && vb.isDouble() ? ! sameNumber ((double) va, (double) vb) : va != vb)
            return false;
    }

    for (int i = 0; i < a.getNumChildren(); ++i)
        if (! sameTree (a.getChild (i), b.getChild (i)))
            return false;

    return true;
}

/** The bytes AudioProcessor::copyXmlToBinary makes of the tree (that module is not built here). */
juce::MemoryBlock toChunk (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    auto xml = tree.createXml();
    require (xml != nullptr, "an applied tree converts to XML");

    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) StateChunk::magicNumber);
        out.writeInt (0);
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) block.getSize() - 9);
    return block;
}

void checkInvariants (const juce::ValueTree& tree)
{
    require (tree.hasType (stateType), "the tree has the state's type");
    require (! tree.getChildWithName ("ABSlots").isValid(), "no ABSlots child");
    require (depthOf (tree) <= StateChunk::maxDepth, "nesting within the limit");

    for (const auto& parameter : parameters())
    {
        int children = 0;

        for (const auto& child : tree)
        {
            if (child.getProperty ("id").toString() != parameter.id)
                continue;

            ++children;
            require (child.hasType ("PARAM"), "only PARAM children name a parameter");

            const auto& value = child.getProperty ("value");
            require (value.isDouble(), "a parameter's value is a number");
            require (std::isfinite ((double) value), "a parameter's value is finite");
            require ((double) value >= parameter.minimum && (double) value <= parameter.maximum, "a parameter's value is inside its range");
        }

        require (children == 1, "exactly one child per parameter");
    }
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    const auto tree = StateChunk::read (data, (int) size, stateType, parameters());

    if (! tree.isValid())
        return 0;

    checkInvariants (tree);

    // What would be saved from this state reads back to the same state.
    const auto chunk = toChunk (tree);
    const auto again = StateChunk::read (chunk.getData(), (int) chunk.getSize(), stateType, parameters());
    require (again.isValid(), "a saved state is readable");
    if (! sameTree (tree, again))
    {
        std::fprintf (stderr, "applied:  %s\nreloaded: %s\n", tree.toXmlString().toRawUTF8(), again.toXmlString().toRawUTF8());
        require (false, "a saved state reads back unchanged");
    }
    return 0;
}
