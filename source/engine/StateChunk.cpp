#include "StateChunk.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace StateChunk
{
namespace
{
const juce::Identifier paramType ("PARAM");
const juce::Identifier abSlotsType ("ABSlots");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// An element with more attributes than this is refused: copying them into a tree costs a search per
// attribute, and ours have two.
constexpr int maxAttributesPerElement = 64;

// The longest entity reference the writer produces is a character reference such as "&#x10FFFF;".
constexpr int maxEntityLength = 16;

/** Checks the XML text for the few things that make JUCE's parser unsafe or very slow before it
    sees the text: the number of tags bounds its recursion; a DOCTYPE would let entities expand
    into each other without end; and an '&' with no ';' soon after sends it searching the rest of
    the text once per ampersand, so every reference must end within a few characters. */
bool isSafeToParse (const juce::String& text)
{
    int tags = 0;
    int charsSinceAmpersand = -1;   // -1: no reference open

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '<' && ++tags > maxTags)
            return false;

        // Counted from the first open '&': the parser takes everything up to the next ';' as one
        // reference, and searches that stretch again for every '&' inside it.
        if (charsSinceAmpersand >= 0)
        {
            if (c == ';')
                charsSinceAmpersand = -1;
            else if (++charsSinceAmpersand > maxEntityLength)
                return false;
        }
        else if (c == '&')
        {
            charsSinceAmpersand = 0;
        }
    }

    return charsSinceAmpersand < 0 && ! text.containsIgnoreCase ("<!DOCTYPE");
}

/** The XML element as a tree, the way ValueTree::fromXml reads it ("base64:" attributes become
    binary properties), but without text elements, without names that could not be written back
    as XML, with the first of duplicate attributes, and refusing nesting beyond maxDepth. */
juce::ValueTree toTree (const juce::XmlElement& xml, int depth)
{
    if (depth > maxDepth || xml.getNumAttributes() > maxAttributesPerElement)
        return {};

    juce::ValueTree tree { juce::Identifier (xml.getTagName()) };

    for (int i = 0; i < xml.getNumAttributes(); ++i)
    {
        auto name = xml.getAttributeName (i);
        const auto& text = xml.getAttributeValue (i);
        juce::var value (text);

        if (name.startsWith ("base64:"))
        {
            juce::MemoryBlock block;

            if (block.fromBase64Encoding (text))
            {
                name = name.substring (7);
                value = juce::var (std::move (block));
            }
        }

        if (! juce::XmlElement::isValidXmlName (name))
            continue;

        const juce::Identifier propertyName (name);

        if (! tree.hasProperty (propertyName))
            tree.setProperty (propertyName, value, nullptr);
    }

    for (auto* child : xml.getChildIterator())
    {
        if (child->isTextElement() || ! juce::XmlElement::isValidXmlName (child->getTagName()))
            continue;

        auto childTree = toTree (*child, depth + 1);

        if (! childTree.isValid())
            return {};

        tree.appendChild (childTree, nullptr);
    }

    return tree;
}

double sanitisedValue (const juce::var& stored, const ParameterSpec& spec)
{
    double number = 0.0;
    bool isNumber = false;

    if (stored.isString())
        isNumber = parseNumber (stored.toString(), number);
    else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
        isNumber = std::isfinite (number = (double) stored);

    if (! isNumber)
        return spec.defaultValue;

    return juce::jlimit ((double) spec.minimum, (double) spec.maximum, number);
}

int indexOfParameter (const std::vector<ParameterSpec>& parameters, const juce::String& id)
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id)
            return (int) i;

    return -1;
}
}

//==============================================================================
bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > maxNumberLength)
        return false;

    auto p = trimmed.getCharPointer();
    const auto digits = [&p]
    {
        int n = 0;
        while (p.isDigit()) { ++p; ++n; }
        return n;
    };

    if (*p == '+' || *p == '-')
        ++p;

    int mantissaDigits = digits();

    if (*p == '.')
    {
        ++p;
        mantissaDigits += digits();
    }

    if (mantissaDigits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        // Four exponent digits reach far past float's range; more would overflow the reader's int.
        const auto exponentDigits = digits();
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    if (! p.isEmpty())
        return false;

    const auto value = trimmed.getDoubleValue();

    if (! std::isfinite (value))
        return false;

    result = value;
    return true;
}

std::unique_ptr<juce::XmlElement> parseXml (const void* data, int sizeInBytes)
{
    // The layout copyXmlToBinary writes; the checks and the length rule are those of getXmlFromBinary.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return {};

    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);

    // Decoded from a zero-padded copy: JUCE's UTF-8 reader looks at the continuation bytes of a
    // sequence cut off by the end of the text, which would read past the host's buffer.
    juce::HeapBlock<char> padded ((size_t) length + 4, true);
    std::memcpy (padded.get(), bytes + 8, (size_t) length);

    const juce::String text (juce::CharPointer_UTF8 (padded.get()), juce::CharPointer_UTF8 (padded.get() + length));

    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}

juce::ValueTree sanitise (const juce::XmlElement& xml, const juce::Identifier& stateType,
                          const std::vector<ParameterSpec>& parameters)
{
    if (xml.isTextElement())
        return {};

    const auto source = toTree (xml, 1);

    if (! source.isValid())
        return {};

    // The root tag is not checked: the tree always takes our type, with the root's properties.
    juce::ValueTree result (stateType);
    result.copyPropertiesFrom (source, nullptr);

    std::vector<bool> seen (parameters.size(), false);

    for (auto child : source)
    {
        if (child.hasType (abSlotsType))
            continue;

        const auto index = indexOfParameter (parameters, child.getProperty (idProperty).toString());

        if (index >= 0)
        {
            if (! child.hasType (paramType) || seen[(size_t) index])
                continue;

            seen[(size_t) index] = true;
            child.setProperty (valueProperty, sanitisedValue (child.getProperty (valueProperty), parameters[(size_t) index]), nullptr);
        }

        result.appendChild (child.createCopy(), nullptr);
    }

    // A parameter the chunk says nothing about keeps its value, and the tree says so too (the
    // framework would leave a child without a value, which a later save would not restore).
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (seen[i])
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, parameters[i].id, nullptr);
        child.setProperty (valueProperty, (double) parameters[i].currentValue, nullptr);
        result.appendChild (child, nullptr);
    }

    return result;
}

juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& stateType,
                      const std::vector<ParameterSpec>& parameters)
{
    if (auto xml = parseXml (data, sizeInBytes))
        return sanitise (*xml, stateType, parameters);

    return {};
}
}
