#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

/** Reading a state chunk that came from outside (a host project, a preset file) into a tree that
    is safe to install as a whole.

    A chunk is the bytes AudioProcessor::copyXmlToBinary writes: the magic number 0x21324356 and the
    XML text's length, both 32-bit little-endian, then the XML text on one line and a zero byte.
    Anything may arrive in its place, so reading never trusts it: the text is parsed only when its
    markup is small enough for the recursive XML parser, and the tree is rebuilt from scratch so that
    every parameter child holds a finite value inside its range before any of it is applied.

    Depends on juce_core and juce_data_structures only, so the fuzz target builds without the rest. */
namespace StateChunk
{
/** What the reader needs to know of one parameter: plain (unnormalised) values. */
struct ParameterSpec
{
    juce::String id;
    float minimum = 0.0f, maximum = 1.0f;
    float defaultValue = 0.0f;   ///< taken when the chunk has no child or no finite number for it
};

inline constexpr juce::uint32 magicNumber = 0x21324356;

/** More '<' than this in the text and the chunk is refused before parsing: the parser recurses
    once per nesting level, and the number of '<' bounds the nesting (unclosed tags nest too).
    Ours hold about twenty. */
inline constexpr int maxTags = 256;

/** Element nesting allowed below and including the root (root = 1). Ours are 2 deep; an old
    "ABSlots" child held whole trees, 4 deep. */
inline constexpr int maxDepth = 16;

/** A numeric value text longer than this is not one we wrote, and is not read as a number. */
inline constexpr int maxNumberLength = 64;

/** The XML inside a chunk, or null when the bytes are no readable chunk (wrong magic, no text,
    not valid UTF-8, too much markup, a DOCTYPE, an unterminated entity reference, a processing
    instruction after the start, more than 256 references in one attribute value, a text cut short
    inside the root's start tag, not XML). Reading time grows linearly with the size. The length field is trusted only up to the bytes present. */
std::unique_ptr<juce::XmlElement> parseXml (const void* data, int sizeInBytes);

/** The tree to install for the given XML, or an invalid tree when it must be ignored.
    The result has the type stateType, whatever the XML's root tag; the root's attributes and
    its children are taken over except:
    - "ABSlots" children (A/B snapshots are never restored);
    - a second or later "PARAM" child for the same parameter ID (the first one counts);
    - children of another type whose "id" names a parameter (the framework would bind them
      to the parameter as if they were its "PARAM" child);
    - text elements, and elements or attributes whose names are no valid XML names.
    Every parameter's "PARAM" child gets a finite value clamped to its range (the default when
    the chunk's value is missing, not a number, NaN or infinite); a parameter with no child
    gets one holding its default, which is what the framework does for a missing child. Nesting deeper than maxDepth makes the tree invalid. */
juce::ValueTree sanitise (const juce::XmlElement& xml, const juce::Identifier& stateType,
                          const std::vector<ParameterSpec>& parameters);

/** parseXml and sanitise in one: invalid when the chunk must be ignored. */
juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& stateType,
                      const std::vector<ParameterSpec>& parameters);

/** The number in a value text when it is a plain decimal number ([+-]digits[.digits][e[+-]digits],
    surrounding blanks allowed) that reads as a finite value; false otherwise ("nan", "inf",
    "3 dB", "", overlong text). */
bool parseNumber (const juce::String& text, double& result);
}
