/*
 * Tests saving and restoring processor state through the StateTestHelpers functions save, restore,
 * value, rawChunk, xmlText and expectConsistent. The chunk is a small header followed by
 * single-line XML that must equal the framework's copyXmlToBinary of the same tree. Restoring
 * replaces the whole state: parameters the chunk leaves out fall back to defaults, match is never
 * saved on, and ABSlots never travel. Hostile chunks are either refused, leaving the saved bytes
 * unchanged, or applied in full, each within a second. The tag, depth and number rules come from
 * StateChunk.
 */
#include <gtest/gtest.h>

#include "StateTestHelpers.h"
#include "engine/PluginState.h"
#include "engine/StateChunk.h"

using namespace StateTestHelpers;

TEST (State, ChunkIsCopyXmlToBinaryOfTheTree)
{
    auto p = ProcessorHarness::make();
    ProcessorHarness::setParameter (*p, ParameterIds::gain, 3.5f);
    p->setExtraProperty ("Mastering/Loud", ExtraIds::presetName);

    const auto chunk = save (*p);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());

    // magic, then the length of the text without its terminating zero, both little-endian
    ASSERT_GT (chunk.getSize(), 9u);
    // A fixed four-byte value identifies the chunk as this plugin's state.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    // The final byte is the terminating zero that the length field leaves out.
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    auto xml = juce::parseXML (xmlText (chunk));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("T73Olvex"));
    // No newlines: the XML is written on one line.
    EXPECT_FALSE (xmlText (chunk).containsChar ('\n'));   // one line

    // one PARAM element per parameter (in the framework's order, which sorts them by ID), then the EXTRA entries
    juce::StringArray paramIds;
    int extras = 0;
    // Walks the root's children in order, checking that all PARAM elements come before the first
    // EXTRA.
    for (auto* child : xml->getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            EXPECT_EQ (extras, 0) << "PARAM after EXTRA";
            paramIds.add (child->getStringAttribute ("id"));
        }
        else
        {
            EXPECT_TRUE (child->hasTagName ("EXTRA"));
            ++extras;
        }
    }

    juce::StringArray expectedIds;
    for (const auto& id : p->parameterIds)
        expectedIds.add (id);
    // StringArray::sort (false) sorts case-sensitively, which is the order PARAM elements are
    // written in.
    expectedIds.sort (false);
    EXPECT_EQ (paramIds, expectedIds);
    // Only the preset name was set, so there is exactly one EXTRA.
    EXPECT_EQ (extras, 1);

    // the same bytes the framework's wrapper makes of that XML
    juce::MemoryBlock framework;
    // The chunk must equal the framework's own encoding of the parsed XML, byte for byte.
    juce::AudioProcessor::copyXmlToBinary (*xml, framework);
    EXPECT_EQ (framework, chunk);
}

TEST (State, RoundTripRestoresParametersExtrasAndMirrors)
{
    auto source = ProcessorHarness::make();
    ProcessorHarness::setParameter (*source, ParameterIds::gain, -4.2f);
    ProcessorHarness::setParameter (*source, ParameterIds::grip, 71.3f);
    ProcessorHarness::setParameter (*source, ParameterIds::ceiling, -0.3f);
    ProcessorHarness::setParameter (*source, ParameterIds::bypass, 1.0f);
    source->setExtraProperty (1280, ExtraIds::windowWidth);
    source->setExtraProperty ("Folder/Preset", ExtraIds::presetName);

    auto target = ProcessorHarness::make();
    // A second, untouched processor is restored from the first one's chunk.
    restore (*target, save (*source));

    for (const auto& id : source->parameterIds)
        EXPECT_FLOAT_EQ (value (*target, id), value (*source, id)) << id;

    EXPECT_EQ ((int) target->getExtraPropertyValue ("EXTRA", ExtraIds::windowWidth).getValue(), 1280);
    EXPECT_EQ (target->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString(), "Folder/Preset");
    // expectConsistent is also passed a label, which names the case in its failure messages.
    expectConsistent (*target, "round trip");
    // The mirrors are values the processor keeps beside the tree; they must follow a restore too,
    // not only the tree.
    EXPECT_FLOAT_EQ (target->getMirror (ParameterTable::gain), -4.2f);
    EXPECT_FLOAT_EQ (target->getMirror (ParameterTable::bypass), 1.0f);
}

TEST (State, MatchIsNeverSavedOnAndABSlotsNeverTravel)
{
    auto p = ProcessorHarness::make();
    ProcessorHarness::setParameter (*p, ParameterIds::match, 1.0f);
    // Match really is on in the live processor before saving.
    ASSERT_FLOAT_EQ (value (*p, ParameterIds::match), 1.0f);

    // an "ABSlots" child in the live tree (as older states carried) is not written either
    p->getParameterTree().state.appendChild (juce::ValueTree ("ABSlots"), nullptr);

    const auto chunk = save (*p);
    EXPECT_FALSE (xmlText (chunk).contains ("ABSlots"));

    auto q = ProcessorHarness::make();
    restore (*q, chunk);
    // Restored from the chunk, match comes back off.
    EXPECT_FLOAT_EQ (value (*q, ParameterIds::match), 0.0f);
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::match), 1.0f);   // saving leaves the live state alone
}

TEST (State, ABSlotsChildInAChunkIsDropped)
{
    auto p = ProcessorHarness::make();
    // The nested ABSlots copy sets gain to 9.0; only the top-level 2.0 may be used.
    const auto chunk = rawChunk (
        "<T73Olvex><PARAM id=\"vd_t73_gain_s\" value=\"2.0\"/>"
        "<ABSlots><A><T73Olvex><PARAM id=\"vd_t73_gain_s\" value=\"9.0\"/></T73Olvex></A></ABSlots>"
        "<EXTRA id=\"vd_t73_presetname\" value=\"x\"/></T73Olvex>");
    restore (*p, chunk);

    EXPECT_FLOAT_EQ (value (*p, ParameterIds::gain), 2.0f);
    EXPECT_FALSE (p->getParameterTree().state.getChildWithName ("ABSlots").isValid());
    // The EXTRA after the dropped ABSlots child is still read.
    EXPECT_EQ (p->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString(), "x");
}

TEST (State, SetExtraPropertyUpdatesEveryMatchAndAppendsOnlyWhenMissing)
{
    auto p = ProcessorHarness::make();
    auto& state = p->getParameterTree().state;
    // Counts the EXTRA children of the live tree that carry the given ID.
    const auto count = [&state] (const char* id)
    {
        int n = 0;
        for (const auto& c : state)
            if (c.hasType ("EXTRA") && c.getProperty ("id").toString() == id)
                ++n;
        return n;
    };

    // An extra that was never set reads as a void var, not as an empty string or zero.
    EXPECT_TRUE (p->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).getValue().isVoid());

    p->setExtraProperty ("First", ExtraIds::presetName);
    p->setExtraProperty (3, ExtraIds::grStripRange);
    // Setting an ID that already exists updates that entry instead of adding a second.
    p->setExtraProperty ("Second", ExtraIds::presetName);

    EXPECT_EQ (count (ExtraIds::presetName), 1);
    EXPECT_EQ (p->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).toString(), "Second");

    // appended at the end, in the order first set
    const auto last = state.getNumChildren() - 1;
    EXPECT_EQ (state.getChild (last - 1).getProperty ("id").toString(), ExtraIds::presetName);
    EXPECT_EQ (state.getChild (last).getProperty ("id").toString(), ExtraIds::grStripRange);

    // the value object is bound both ways
    auto bound = p->getExtraPropertyValue ("EXTRA", ExtraIds::grStripRange);
    // Assigning to the Value writes through to the tree's "value" property.
    bound = 24;
    EXPECT_EQ ((int) state.getChild (last).getProperty ("value"), 24);
    // In the other direction, setExtraProperty updates a Value obtained earlier.
    p->setExtraProperty (36, ExtraIds::grStripRange);
    EXPECT_EQ ((int) bound.getValue(), 36);

    // duplicates (from a hand-made chunk) are all set
    restore (*p, rawChunk ("<T73Olvex><EXTRA id=\"vd_t73_wwidth\" value=\"1\"/><EXTRA id=\"vd_t73_wwidth\" value=\"2\"/></T73Olvex>"));
    p->setExtraProperty (800, ExtraIds::windowWidth);
    // Both duplicates are updated and none is added.
    EXPECT_EQ (count (ExtraIds::windowWidth), 2);
    for (const auto& c : state)
    {
        if (c.getProperty ("id").toString() == ExtraIds::windowWidth)
        {
            EXPECT_EQ ((int) c.getProperty ("value"), 800);
        }
    }
}

TEST (State, PresetTimerMarksModificationThroughTheExtraEntry)
{
    auto p = ProcessorHarness::make();
    // The flag is set by hand and the callback called directly, so the test does not wait for the
    // real timer.
    p->pendingModification = true;
    p->timerCallback (PluginProcessor::presetTimerId);

    // The callback turns a pending modification into presetModified and clears the flag.
    EXPECT_EQ (p->presetModified.load(), 1);
    EXPECT_FALSE (p->pendingModification.load());
    // The mark is also stored as the red-dot extra, so it is saved with the state.
    EXPECT_EQ ((int) p->getExtraPropertyValue ("EXTRA", ExtraIds::redDotState).getValue(), 1);
}

TEST (State, ParametersTheChunkLeavesOutTakeTheirDefaults)
{
    auto p = ProcessorHarness::make();
    ProcessorHarness::setParameter (*p, ParameterIds::trim, -3.0f);
    ProcessorHarness::setParameter (*p, ParameterIds::gain, 5.0f);

    // A chunk naming only gain: trim drops back to its default of 0 although it was set to -3.
    restore (*p, rawChunk ("<T73Olvex><PARAM id=\"vd_t73_gain_s\" value=\"1.5\"/></T73Olvex>"));
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::gain), 1.5f);
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::trim), 0.0f);
    EXPECT_FLOAT_EQ (value (*p, ParameterIds::ceiling), -1.0f);
    expectConsistent (*p, "partial chunk");

    auto q = ProcessorHarness::make();
    ProcessorHarness::setParameter (*q, ParameterIds::trim, 4.0f);
    // The state saved after that partial restore carries trim at 0 explicitly, so q's 4.0 is
    // overwritten too.
    restore (*q, save (*p));
    EXPECT_FLOAT_EQ (value (*q, ParameterIds::trim), 0.0f);
}

//==============================================================================
namespace
{
// Wraps inner in the given number of <a> elements. The reserve is 7 bytes per level (3 for "<a>"
// and 4 for "</a>"): 1 << 18 levels give 1,835,008 bytes.
std::string nested (int levels, const std::string& inner = {})
{
    std::string s;
    s.reserve ((size_t) levels * 7 + inner.size());
    for (int i = 0; i < levels; ++i)
        s += "<a>";
    s += inner;
    for (int i = 0; i < levels; ++i)
        s += "</a>";
    return s;
}

// Two valid parameter settings, gain 2.5 and trim -1.5, whose values show when a chunk was
// applied.
const std::string validParams = "<PARAM id=\"vd_t73_gain_s\" value=\"2.5\"/><PARAM id=\"vd_t73_trim_s\" value=\"-1.5\"/>";
}

TEST (State, HostileChunksNeverCrashOrLeaveParametersOutOfRange)
{
    // A parameter ID with the plain value expected after restoring.
    struct Expect
    {
        const char* id;
        float value;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock chunk;
        // Whether the chunk must be taken over; false means it must be refused with the state left
        // as it was.
        bool applied;
        std::vector<Expect> values;   // checked when applied
    };

    auto valid = rawChunk ("<T73Olvex>" + validParams + "</T73Olvex>");
    auto wrongMagic = valid;
    // Flipping the lowest bit of the first byte changes only the magic, while the XML stays valid.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x01;

    // Stops inside an unfinished multi-byte UTF-8 sequence, with the attribute and the elements
    // left open.
    std::string cutUtf8 = "<T73Olvex>" + validParams + "<EXTRA id=\"vd_t73_presetname\" value=\"\xE2\x82";
    std::string megabyteOfNesting = nested (1 << 18);   // 1.75 MB of <a> ... </a>

    const std::vector<Case> cases = [&]
    {
        std::vector<Case> c;
        c.push_back ({ "wrong magic", wrongMagic, false, {} });
        // The second argument of rawChunk overrides the length field. A length beyond the data but
        // below 2^31 still gets the chunk applied, while 2^31 and zero are refused.
        c.push_back ({ "length field larger than the data", rawChunk ("<T73Olvex>" + validParams + "</T73Olvex>", 0x7fffff00), true, { { ParameterIds::gain, 2.5f } } });
        c.push_back ({ "length field of 2^31 and more", rawChunk ("<T73Olvex>" + validParams + "</T73Olvex>", 0x80000000LL), false, {} });
        c.push_back ({ "zero length", rawChunk ("<T73Olvex>" + validParams + "</T73Olvex>", 0), false, {} });
        // Only the 8 header bytes, with no text at all.
        c.push_back ({ "header only", juce::MemoryBlock (valid.getData(), 8), false, {} });
        c.push_back ({ "truncated in the middle", juce::MemoryBlock (valid.getData(), valid.getSize() / 2), false, {} });
        c.push_back ({ "not XML", rawChunk ("this is no XML at all"), false, {} });
        c.push_back ({ "binary noise", rawChunk (std::string ("\xff\xfe\x00\x01\x80\xc0<\x9f", 8)), false, {} });
        c.push_back ({ "UTF-8 sequence cut by the end", rawChunk (cutUtf8), false, {} });
        c.push_back ({ "invalid UTF-8 inside", rawChunk ("<T73Olvex>" + validParams + "<EXTRA id=\"x\" value=\"\xf0\x28\x8c\xbc\xff\"/></T73Olvex>"), false, {} });
        c.push_back ({ "overlong '<'", rawChunk ("<T73Olvex>" + validParams + "\xc0\xbc/T73Olvex>"), false, {} });
        // A foreign root is accepted when its PARAM children name known parameters.
        c.push_back ({ "another root with valid PARAM children", rawChunk ("<SomethingElse>" + validParams + "</SomethingElse>"), true, { { ParameterIds::gain, 2.5f }, { ParameterIds::trim, -1.5f } } });
        c.push_back ({ "unknown IDs and child types", rawChunk ("<T73Olvex><PARAM id=\"vd_t73_unknown_s\" value=\"3\"/><FUTURE id=\"x\" value=\"y\"><DEEPER/></FUTURE>" + validParams + "</T73Olvex>"), true, { { ParameterIds::gain, 2.5f } } });
        // Finite values out of range are clamped to the nearest end (-1e30 becomes -24 for
        // ceiling, 1e30 becomes 6 for trim). nan, inf, an overflowing exponent, text with a unit
        // and a base64 value each leave the default. Padded "  12.5 " is read as 12.5.
        c.push_back ({ "nan, inf, huge and malformed numbers",
                       rawChunk ("<T73Olvex><PARAM id=\"vd_t73_gain_s\" value=\"nan\"/><PARAM id=\"vd_t73_composure_s\" value=\"inf\"/>"
                                 "<PARAM id=\"vd_t73_ceiling_s\" value=\"-1e30\"/><PARAM id=\"vd_t73_trim_s\" value=\"1e30\"/>"
                                 "<PARAM id=\"vd_t73_grip_s\" value=\"1e99999\"/><PARAM id=\"vd_t73_energy_s\" value=\"  12.5 \"/>"
                                 "<PARAM id=\"vd_t73_foresight_s\" value=\"3 dB\"/><PARAM id=\"vd_t73_bypass_btn\" value=\"-INF\"/>"
                                 "<PARAM id=\"vd_t73_match_btn\" base64:value=\"AAAA\"/></T73Olvex>"),
                       true,
                       { { ParameterIds::gain, 0.0f }, { ParameterIds::composure, 50.0f }, { ParameterIds::ceiling, -24.0f }, { ParameterIds::trim, 6.0f }, { ParameterIds::grip, 50.0f }, { ParameterIds::energy, 12.5f }, { ParameterIds::foresight, 50.0f }, { ParameterIds::bypass, 0.0f }, { ParameterIds::match, 0.0f } } });
        // Gain takes 3 from the first PARAM, ignoring the EXTRA named like a parameter, the later
        // 5 and the nan. For trim the first of two value attributes, 1, counts.
        c.push_back ({ "duplicate children: the first PARAM counts, others naming a parameter are dropped",
                       rawChunk ("<T73Olvex><EXTRA id=\"vd_t73_gain_s\" value=\"9\"/><PARAM id=\"vd_t73_gain_s\" value=\"3\"/>"
                                 "<PARAM id=\"vd_t73_gain_s\" value=\"5\"/><PARAM id=\"vd_t73_gain_s\" value=\"nan\"/>"
                                 "<PARAM id=\"vd_t73_trim_s\" value=\"1\" value=\"2\"/></T73Olvex>"),
                       true,
                       { { ParameterIds::gain, 3.0f }, { ParameterIds::trim, 1.0f } } });
        // Base64 properties whose size prefix is huge, zero or negative must not stop the valid
        // parameters from being applied.
        c.push_back ({ "binary properties claiming two gigabytes, or nothing",
                       rawChunk ("<T73Olvex>" + validParams + "<EXTRA id=\"x\" base64:value=\"2000000000.AAAA\"/>"
                                                              "<EXTRA id=\"y\" base64:value=\"0.\"/><EXTRA id=\"z\" base64:value=\"-1.AA\"/></T73Olvex>"),
                       true,
                       { { ParameterIds::gain, 2.5f } } });
        c.push_back ({ "a megabyte of nesting", rawChunk (megabyteOfNesting), false, {} });
        // Few tags, but nested deeper than StateChunk::maxDepth, so the chunk is refused for depth
        // alone.
        c.push_back ({ "nesting deeper than a state has, with few tags", rawChunk ("<T73Olvex>" + validParams + nested (StateChunk::maxDepth) + "</T73Olvex>"), false, {} });
        // Each entity reference expands into two more, so expanding them would never end; the
        // chunk must be refused.
        c.push_back ({ "self-referencing entities in a DOCTYPE",
                       rawChunk ("<!DOCTYPE T73Olvex [<!ENTITY a \"&a;&a;\">]><T73Olvex>" + validParams + "<EXTRA id=\"x\" value=\"&a;\"/></T73Olvex>"),
                       false,
                       {} });
        c.push_back ({ "processing instruction before text inside an element (the parser loops)",
                       rawChunk ("<T73Olvex>" + validParams + "<?x?>text</T73Olvex>"),
                       false,
                       {} });
        // 100000 unterminated ampersands must be refused within the time limit.
        c.push_back ({ "ampersands without end", rawChunk ("<T73Olvex>" + validParams + std::string (100000, '&') + "</T73Olvex>"), false, {} });
        // The prolog, a root attribute, text and a comment are skipped. The PARAM inside CDATA is
        // text, not an element, so gain stays 2.5.
        c.push_back ({ "text, comments and odd names between children",
                       rawChunk ("<?xml version=\"1.0\"?><T73Olvex a=\"1\">some text<!-- note -->" + validParams
                                 + "<![CDATA[<PARAM id=\"vd_t73_gain_s\" value=\"7\"/>]]></T73Olvex>"),
                       true,
                       { { ParameterIds::gain, 2.5f }, { ParameterIds::trim, -1.5f } } });
        return c;
    }();

    for (const auto& c : cases)
    {
        auto p = ProcessorHarness::make();
        // Every case starts from the same non-default state, so a refused chunk can be recognised
        // by unchanged saved bytes.
        ProcessorHarness::setParameter (*p, ParameterIds::gain, -6.0f);
        ProcessorHarness::setParameter (*p, ParameterIds::trim, 4.0f);
        p->setExtraProperty ("Before", ExtraIds::presetName);
        const auto before = save (*p);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        p->setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        // Each chunk must be handled within a second, which bounds parser loops and expansion.
        EXPECT_LT (elapsed, 1000.0) << c.name;
        expectConsistent (*p, c.name);
        // Even after a chunk with another root, the live tree keeps this plugin's type.
        EXPECT_EQ (p->getParameterTree().state.getType().toString(), "T73Olvex") << c.name;

        if (! c.applied)
        {
            EXPECT_EQ (save (*p), before) << c.name << ": an unreadable chunk must leave the state as it was";
            continue;
        }

        EXPECT_NE (save (*p), before) << c.name;
        // An applied chunk replaces the state wholesale, so the "Before" preset name is gone.
        EXPECT_TRUE (p->getExtraPropertyValue ("EXTRA", ExtraIds::presetName).getValue().isVoid()) << c.name;
        for (const auto& e : c.values)
            EXPECT_FLOAT_EQ (value (*p, e.id), e.value) << c.name << " " << e.id;

        // what was applied saves and restores to the same
        auto q = ProcessorHarness::make();
        restore (*q, save (*p));
        for (const auto& id : p->parameterIds)
            EXPECT_FLOAT_EQ (value (*q, id), value (*p, id)) << c.name << " resaved " << id;
    }
}

TEST (State, UnknownChildrenAreCarriedAlong)
{
    auto p = ProcessorHarness::make();
    // A child type this version does not know, with a nested child of its own.
    restore (*p, rawChunk ("<T73Olvex>" + validParams + "<FUTURE id=\"x\" value=\"y\"><DEEPER k=\"v\"/></FUTURE></T73Olvex>"));

    const auto future = p->getParameterTree().state.getChildWithName ("FUTURE");
    ASSERT_TRUE (future.isValid());
    EXPECT_EQ (future.getChild (0).getProperty ("k").toString(), "v");
    // The unknown child is written back unchanged, so a later version's data survives a save from
    // this one.
    EXPECT_TRUE (xmlText (save (*p)).contains ("<FUTURE id=\"x\" value=\"y\"><DEEPER k=\"v\"/></FUTURE>"));
}

TEST (State, ParsingAtTheMarkupLimitFitsASmallThreadStack)
{
    // The parser recurses once per level; the tag limit bounds that, and a host may restore on a
    // thread with a small stack. Unclosed tags nest deepest: this is as deep as the limit allows.
    std::string opened;
    // StateChunk::maxTags unclosed <a> tags: the deepest nesting the tag limit lets through.
    for (int i = 0; i < StateChunk::maxTags; ++i)
        opened += "<a>";

    struct Parser : juce::Thread
    {
        // The thread gets a 256 KiB stack, and all parsing happens on it so that deep recursion
        // would overflow there.
        explicit Parser (const juce::MemoryBlock& c) :
            juce::Thread ("parse", 256 * 1024),
            chunk (c)
        {
        }
        void run() override
        {
            parsedClosed = StateChunk::parseXml (chunk.getData(), (int) chunk.getSize()) != nullptr;
            // read takes the expected root type and an empty second argument, and returns an
            // invalid tree when it refuses.
            closedTree = StateChunk::read (chunk.getData(), (int) chunk.getSize(), "T73Olvex", {}).isValid();
            const auto open = rawChunk (opened);
            parsedOpen = StateChunk::parseXml (open.getData(), (int) open.getSize()) != nullptr;
        }
        juce::MemoryBlock chunk;
        std::string opened;
        // Each flag starts at the opposite of its expected result, so if the thread does nothing
        // all three expectations fail.
        bool parsedClosed = false, closedTree = true, parsedOpen = true;
    } parser (rawChunk (nested (StateChunk::maxTags / 2)));
    // Set after construction but before startThread, so run already sees it.
    parser.opened = opened;

    ASSERT_TRUE (parser.startThread());
    // Waits at most ten seconds for the thread to finish.
    ASSERT_TRUE (parser.waitForThreadToExit (10000));
    EXPECT_TRUE (parser.parsedClosed);   // within the tag limit it is parsed...
    EXPECT_FALSE (parser.closedTree);   // ...and refused for its depth
    EXPECT_FALSE (parser.parsedOpen);   // unclosed: parsed as deep as it goes, then refused

    // One level more makes maxTags + 2 tags, over the limit.
    const auto over = rawChunk (nested (StateChunk::maxTags / 2 + 1));
    EXPECT_EQ (StateChunk::parseXml (over.getData(), (int) over.getSize()), nullptr);
}

TEST (State, NumbersAreReadOnlyWhenPlainAndFinite)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Plain decimals with an optional sign, surrounding spaces, a missing integer or fraction
    // part, or an exponent are accepted. Overflow, nan, inf, empty text, a lone point, units, hex,
    // an incomplete exponent, a doubled sign and a very long digit string are refused.
    const Case cases[] {
        { "1", true, 1.0 },
        { "-7.199999809265137", true, -7.199999809265137 },
        { " +.5 ", true, 0.5 },
        { "5.", true, 5.0 },
        { "1e-6", true, 1e-6 },
        { "2.5E+3", true, 2500.0 },
        { "1e9999", false, 0 },
        { "1e12345", false, 0 },
        { "nan", false, 0 },
        { "-inf", false, 0 },
        { "", false, 0 },
        { ".", false, 0 },
        { "3 dB", false, 0 },
        { "0x10", false, 0 },
        { "1e", false, 0 },
        { "--1", false, 0 },
        { "99999999999999999999999999999999999999999999999999999999999999999", false, 0 },
    };

    for (const auto& c : cases)
    {
        double v = 0.0;
        EXPECT_EQ (StateChunk::parseNumber (c.text, v), c.ok) << c.text;
        // The value is only compared when parsing succeeds; after a failure v is not checked.
        if (c.ok)
        {
            EXPECT_DOUBLE_EQ (v, c.value) << c.text;
        }
    }
}
