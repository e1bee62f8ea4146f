#include "StateChunk.h"

#include <cstring>

#include <cmath>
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

    // JUCE's parser appends each reference of an attribute value to the value string one at a time,
    // and every append measures and copies the whole string: the time grows with the square of the
    // value's length. Capping the references per value keeps reading linear in the chunk's size; our
    // values hold a few at most (a preset name such as "Rock & Roll").
    constexpr int maxReferencesPerValue = 256;

    /** Strict UTF-8: complete sequences, no overlong forms, no surrogates, nothing above U+10FFFF. */
    bool isValidUtf8 (const juce::uint8* text, size_t numBytes)
    {
        static constexpr juce::uint32 smallestForLength[] { 0, 0x80, 0x800, 0x10000 };

        for (size_t i = 0; i < numBytes;)
        {
            const auto lead = text[i];
            int extra = 0;
            juce::uint32 codePoint = 0;

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            if ((lead & 0xe0) == 0xc0)
            {
                extra = 1;
                codePoint = lead & 0x1fu;
            }
            else if ((lead & 0xf0) == 0xe0)
            {
                extra = 2;
                codePoint = lead & 0x0fu;
            }
            else if ((lead & 0xf8) == 0xf0)
            {
                extra = 3;
                codePoint = lead & 0x07u;
            }
            else
                return false;

            if (numBytes - i <= (size_t) extra)
                return false;

            for (int k = 1; k <= extra; ++k)
            {
                const auto next = text[i + (size_t) k];

                if ((next & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3fu);
            }

            if (codePoint < smallestForLength[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += (size_t) extra + 1;
        }

        return true;
    }

    /** Checks the XML text for the few things that make JUCE's parser unsafe or very slow before it
        sees the text: the number of tags bounds its recursion; a DOCTYPE would let entities expand
        into each other without end; an '&' with no ';' soon after sends it searching the rest of the
        text once per ampersand, so every reference must end within a few characters; and a processing
        instruction anywhere but at the start can make it loop for ever. */
    bool isSafeToParse (const juce::String& text)
    {
        int tags = 0;
        int charsSinceAmpersand = -1;   // -1: no reference open
        bool inTag = false;
        juce::juce_wchar quote = 0;   // the quote of the attribute value we are in, or 0
        int referencesInValue = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c == '<' && ++tags > maxTags)
                return false;

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                else if (c == '&' && ++referencesInValue > maxReferencesPerValue)
                    return false;
            }
            else if (c == '<')
            {
                inTag = true;
            }
            else if (c == '>')
            {
                inTag = false;
            }
            else if (inTag && (c == '"' || c == '\''))
            {
                quote = c;
                referencesInValue = 0;
            }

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

        if (charsSinceAmpersand >= 0 || text.containsIgnoreCase ("<!DOCTYPE"))
            return false;

        // A processing instruction followed by text inside an element sends the parser round in
        // circles for ever; the writer puts only the XML declaration at the very start.
        const auto firstInstruction = text.indexOf ("<?");

        return firstInstruction < 0
               || (text.substring (0, firstInstruction).trim().isEmpty() && text.indexOf (firstInstruction + 2, "<?") < 0);
    }

    /** JUCE's binary encoding is "<size>.<characters>", and the decoder allocates the size it reads
        before looking at the characters, so the size must be one the characters can fill. */
    bool isPlausibleBase64 (const juce::String& text)
    {
        const auto dot = text.indexOfChar ('.');

        if (dot < 1 || dot > 9 || ! text.substring (0, dot).containsOnly ("0123456789"))
            return false;

        // An empty block is refused too: comparing two of them hands memcmp a null pointer.
        const auto size = (juce::int64) text.substring (0, dot).getLargeIntValue();
        return size > 0 && size <= (juce::int64) (text.length() - dot - 1) * 6 / 8 + 1;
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
                // Kept only when it decodes: a string under that name would be written back as the
                // encoding of a binary property of the shorter name.
                juce::MemoryBlock block;

                if (! isPlausibleBase64 (text) || ! block.fromBase64Encoding (text))
                    continue;

                name = name.substring (7);
                value = juce::var (std::move (block));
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

    double sanitisedValue (const juce::var& stored, const ParameterSpec& parameter)
    {
        double number = 0.0;
        bool isNumber = false;

        if (stored.isString())
            isNumber = parseNumber (stored.toString(), number);
        else if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
            isNumber = std::isfinite (number = (double) stored);

        if (! isNumber)
            return parameter.defaultValue;

        return juce::jlimit ((double) parameter.minimum, (double) parameter.maximum, number);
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
        while (p.isDigit())
        {
            ++p;
            ++n;
        }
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

    // JUCE's UTF-8 reader trusts a lead byte's length (it steps over a terminating zero behind a
    // broken sequence), and the parser walks the text with it, so only valid UTF-8 goes in; the
    // writer never produces anything else.
    if (! isValidUtf8 (reinterpret_cast<const juce::uint8*> (bytes + 8), (size_t) length))
        return {};

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), juce::CharPointer_UTF8 (bytes + 8 + length));

    if (! isSafeToParse (text))
        return {};

    // JUCE's parser accepts a text that ends inside the root's start tag ("<T73Olvex id=") as a
    // complete, empty root, which would restore every parameter to its default: a chunk cut
    // short must be refused instead. Every complete document ends with '>'.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    return juce::parseXML (text);
}

namespace
{
    /** The characters JUCE's XML writer puts into an attribute value as they are; every other one
        becomes a reference ("&amp;", "&#13;", "&#233;"). */
    bool writtenAsItIs (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || (c < 128 && c > 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
    }

    bool writesWithinReferenceCap (const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto value = tree.getProperty (tree.getPropertyName (i)).toString();
            int references = 0;

            for (auto p = value.getCharPointer(); ! p.isEmpty();)
                if (! writtenAsItIs (p.getAndAdvance()) && ++references > maxReferencesPerValue)
                    return false;
        }

        for (const auto& child : tree)
            if (! writesWithinReferenceCap (child))
                return false;

        return true;
    }
}   // namespace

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

    // A parameter the chunk says nothing about takes its default, as the framework would do when
    // it adds the missing child itself; here the tree holds the value from the start.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (seen[i])
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, parameters[i].id, nullptr);
        child.setProperty (valueProperty, (double) parameters[i].defaultValue, nullptr);
        result.appendChild (child, nullptr);
    }

    return result;
}

juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& stateType,
                      const std::vector<ParameterSpec>& parameters)
{
    if (auto xml = parseXml (data, sizeInBytes))
    {
        // What is accepted must also save and read back: a value that the writer would turn into
        // more references than a value may hold (raw line breaks, non-ASCII text) is refused here.
        if (auto tree = sanitise (*xml, stateType, parameters); tree.isValid() && writesWithinReferenceCap (tree))
            return tree;
    }

    return {};
}
}
