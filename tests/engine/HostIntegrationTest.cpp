/*
 * Checks that the processor presents itself as the VST3 and AAX wrappers expect. The VST3 tests
 * reach the gain-reduction extension with a dynamic_cast to the client-extensions interface, as
 * the wrapper does. They then query that extension through both of its query hooks and directly,
 * and check how the host's gain reduction becomes the value reported back. The AAX tests compare
 * the declared names, codes, category, latency and port names with the JucePlugin_ macros the
 * wrapper reads. They also find the meter parameters by their category group, and cross-check
 * every stem format against the bus layouts the processor accepts.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "engine/AaxDescription.h"
#include "engine/BusLayouts.h"
#include "engine/ParameterIds.h"
#include "engine/VOZGainReductionExtension.h"

#include <cstring>

namespace
{
// An interface ID nobody answers, and a copy of a real one (compared by value, never by address).
const Steinberg::TUID someOtherIid = INLINE_UID (0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321);

// Holds its own 16-byte copy of an interface ID, so a query can only succeed if the implementation
// compares the bytes rather than the address of the library's constant.
struct IidCopy
{
    explicit IidCopy (const Steinberg::TUID source) { std::memcpy (data, source, sizeof (data)); }
    Steinberg::TUID data;
};

// Packs four characters big-endian, first character in the top byte, so "ABCD" gives 0x41424344.
// Each char goes through uint8 first so that a char with the high bit set is not sign-extended
// over the other bytes. Only code[0..3] are read, which is why the caller also checks the length
// is exactly 4.
juce::uint32 fourCharCode (const char* code)
{
    return ((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
           | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3];
}
}

TEST (GainReductionExtension, AnswersItsInterfaceAndFUnknownOnly)
{
    // Built as a VST3 instance so the processor takes the path it takes under that wrapper.
    auto p = ProcessorHarness::make (juce::AudioChannelSet::stereo(), 48000.0, 512, juce::AudioProcessor::wrapperType_VST3);

    // The VST3 wrapper finds the extensions by casting the processor, as it does here.
    auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (static_cast<juce::AudioProcessor*> (p.get()));
    ASSERT_NE (extensions, nullptr);
    EXPECT_TRUE (extensions->getPluginHasMainInput());

    auto& extension = p->getGainReductionExtension();
    // The interface pointer the extension hands out; every successful query below must return
    // exactly this address.
    auto* face = static_cast<Presonus::IGainReductionInfo*> (&extension);
    const IidCopy grIid (Presonus::IGainReductionInfo_iid);
    const IidCopy unknownIid (Steinberg::FUnknown_iid);

    // Both sides hand out the same face for its own interface, and nothing else.
    using Query = int32_t (juce::VST3ClientExtensions::*) (const Steinberg::TUID, void**);
    for (const Query query : { &juce::VST3ClientExtensions::queryIAudioProcessor, &juce::VST3ClientExtensions::queryIEditController })
    {
        // Seeded with a non-null value so the test can tell that a query actually wrote its
        // out-pointer, rather than leaving it untouched.
        void* found = reinterpret_cast<void*> (0x1);
        EXPECT_EQ ((extensions->*query) (grIid.data, &found), Steinberg::kResultOk);
        EXPECT_EQ (found, face);

        // FUnknown and an unrelated ID must both be refused through these hooks, with the
        // out-pointer cleared to null.
        for (const auto* iid : { unknownIid.data, someOtherIid })
        {
            found = reinterpret_cast<void*> (0x1);
            EXPECT_EQ ((extensions->*query) (iid, &found), Steinberg::kNotImplemented);
            EXPECT_EQ (found, nullptr);
        }
    }

    void* obj = nullptr;

    // the face itself: its own interface and FUnknown, nothing else
    for (const auto* iid : { grIid.data, unknownIid.data })
    {
        obj = nullptr;
        // Asked directly, the face must answer FUnknown as well as its own ID, unlike through the
        // hooks above.
        EXPECT_EQ (face->queryInterface (iid, &obj), Steinberg::kResultOk);
        EXPECT_EQ (obj, face);
    }

    obj = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (face->queryInterface (someOtherIid, &obj), Steinberg::kNotImplemented);
    EXPECT_EQ (obj, nullptr);

    // not reference counted: it lives as long as the processor
    EXPECT_EQ (face->addRef(), 1u);
    EXPECT_EQ (face->release(), 1u);
    EXPECT_EQ (face->release(), 1u);

    // The processor's extensions object and the gain-reduction extension must be one and the same
    // object, or the wrapper's casts would reach a different instance.
    EXPECT_EQ (p->getVST3ClientExtensions(), static_cast<juce::VST3ClientExtensions*> (&extension));
}

TEST (GainReductionExtension, ReportsMinusTheHostGainReduction)
{
    VOZGainReductionExtension extension;
    // Before any host value is set, the reported value is 0 dB.
    EXPECT_EQ (extension.getGainReductionValueInDb(), 0.0);   // nothing reported yet

    // Pairs of host gain reduction and expected report: positive reductions come back negated (6.5
    // gives -6.5), and a negative host value such as -3 is reported as 0.
    const std::pair<float, double> cases[] { { 0.0f, 0.0 }, { 6.5f, -6.5 }, { 35.0f, -35.0 }, { -3.0f, 0.0 }, { 0.25f, -0.25 } };

    for (const auto& [hostGrDb, expected] : cases)
    {
        extension.setHostGainReductionDb (hostGrDb);
        EXPECT_DOUBLE_EQ (extension.getGainReductionValueInDb(), expected) << hostGrDb;
        // Whatever the host sends, the reported value never rises above 0 dB.
        EXPECT_LE (extension.getGainReductionValueInDb(), 0.0);
    }
}

//==============================================================================
TEST (AaxDeclarations, ConfigurationAgreesWithWhatTheWrapperReads)
{
    namespace aax = olvex::aax;

    // names: the AAX wrapper adds the description and the name as package names
    EXPECT_STREQ (aax::packageName, "T73 Olvex");
    EXPECT_STREQ (aax::pluginName, "T73 Olvex");
    EXPECT_STREQ (JucePlugin_Name, aax::packageName);
    EXPECT_STREQ (JucePlugin_Desc, aax::packageName);
    EXPECT_STREQ (aax::manufacturerName, "Verndale");
    EXPECT_STREQ (JucePlugin_Manufacturer, aax::manufacturerName);

    // The packed version code must be the same number the wrapper reads from
    // JucePlugin_VersionCode.
    EXPECT_EQ (aax::packageVersion, 0x10101u);
    EXPECT_EQ ((unsigned) JucePlugin_VersionCode, aax::packageVersion);

    // Dynamics (bit 1) and Sound Field (bit 9) in the AAX SDK's category enumeration
    EXPECT_EQ (aax::categoryBits, 0x202u);
    // 1 << 1 is 2 and 1 << 9 is 512; their sum, 514, is 0x202.
    EXPECT_EQ (aax::categoryBits, (1u << 1) | (1u << 9));
    EXPECT_EQ ((unsigned) JucePlugin_AAXCategory, aax::categoryBits);

    // JUCE_STRINGIFY turns the bare identifier macro into a string literal so it can be compared
    // with the declared text.
    EXPECT_STREQ (JUCE_STRINGIFY (JucePlugin_AAXIdentifier), aax::effectIdentifier);
    // The identifier follows a fixed pattern: "com.", the manufacturer lowercased, ".", then the
    // plug-in name lowercased with spaces removed. A manufacturer "Ab" and a name "Cd Ef" would
    // give "com.ab.cdef".
    EXPECT_EQ (juce::String (aax::effectIdentifier),
               "com." + juce::String (aax::manufacturerName).toLowerCase() + "."
                   + juce::String (aax::pluginName).toLowerCase().removeCharacters (" "));
    // The wrapper's numeric codes must equal the four-character strings packed by fourCharCode.
    EXPECT_EQ ((juce::uint32) JucePlugin_AAXManufacturerCode, fourCharCode (aax::manufacturerCode));
    EXPECT_EQ ((juce::uint32) JucePlugin_AAXProductId, fourCharCode (aax::productCode));
    EXPECT_EQ (std::strlen (aax::manufacturerCode), 4u);
    EXPECT_EQ (std::strlen (aax::productCode), 4u);

    // The wrapper names its ports after the plug-in: JucePlugin_Name in, JucePlugin_Name " Out" out.
    EXPECT_STREQ (aax::inputPortName, JucePlugin_Name);
    // JucePlugin_Name is a string literal, so it joins with " Out" at compile time.
    EXPECT_STREQ (aax::outputPortName, JucePlugin_Name " Out");
    // The declared latency is fixed at 3 samples; the next test checks the processor reports the
    // same.
    EXPECT_EQ (aax::latencySamples, 3);
}

TEST (AaxDeclarations, OneGainReductionMeterAndTheDeclaredLatency)
{
    auto p = ProcessorHarness::make (juce::AudioChannelSet::stereo(), 48000.0, 512, juce::AudioProcessor::wrapperType_AAX);
    EXPECT_EQ (p->getLatencySamples(), olvex::aax::latencySamples);

    // The AAX wrapper makes a meter of every parameter whose category is in the meter group.
    std::vector<juce::AudioProcessorParameter*> meters;
    // The category's upper 16 bits pick its group; only parameters in group 2 are counted as
    // meters here.
    for (auto* param : p->getParameters())
        if (((param->getCategory() & 0xffff0000) >> 16) == 2)
            meters.push_back (param);

    // Exactly one meter must exist, so no other parameter may share that group.
    ASSERT_EQ (meters.size(), 1u);
    EXPECT_EQ (meters[0]->getName (100), olvex::aax::meterParameter);
    EXPECT_EQ (meters[0]->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    // The meter must be the very parameter registered under the gain-reduction ID, not a separate
    // object with the same name.
    EXPECT_EQ (meters[0], p->getParameterTree().getParameter (ParameterIds::gainReduction));
}

TEST (AaxDeclarations, OneStemFormatPerAcceptedLayout)
{
    auto p = ProcessorHarness::make (juce::AudioChannelSet::stereo(), 48000.0, 512, juce::AudioProcessor::wrapperType_AAX);
    // Builds a layout with one input bus and one output bus and asks the processor whether it
    // supports that layout.
    const auto accepts = [&p] (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return p->checkBusesLayoutSupported (layout);
    };

    const auto& formats = AaxDescription::stemFormats();
    // Stem formats and bus layouts are parallel lists, compared index by index below.
    ASSERT_EQ (formats.size(), BusLayouts::all().size());

    for (size_t i = 0; i < formats.size(); ++i)
    {
        EXPECT_STREQ (formats[i].layoutName, BusLayouts::all()[i].name);
        EXPECT_TRUE (formats[i].set == BusLayouts::all()[i].set) << formats[i].layoutName;
        // Every declared format must be accepted with the same set on input and output.
        EXPECT_TRUE (accepts (formats[i].set, formats[i].set)) << formats[i].layoutName;
        EXPECT_TRUE (juce::String (formats[i].stemFormatName).startsWith ("AAX_eStemFormat_"));
    }

    // JUCE 7.0.5's AAX wrapper offers these channel sets (in and out alike) and declares the
    // pairs the processor accepts: exactly ours that it knows, each with itself.
    using Set = juce::AudioChannelSet;
    const Set wrapperSets[] {
        Set::mono(),
        Set::stereo(),
        Set::createLCR(),
        Set::createLCRS(),
        Set::quadraphonic(),
        Set::create5point0(),
        Set::create5point1(),
        Set::create6point0(),
        Set::create6point1(),
        Set::create7point0SDDS(),
        Set::create7point1SDDS(),
        Set::create7point0(),
        Set::create7point1(),
        Set::create7point0point2(),
        Set::create7point1point2(),
        Set::ambisonic (1),
        Set::ambisonic (2),
        Set::ambisonic (3),
    };

    // Counts the accepted pairs among all 18 × 18 combinations of wrapper sets.
    int declared = 0;
    for (const auto& in : wrapperSets)
    {
        for (const auto& out : wrapperSets)
        {
            if (! accepts (in, out))
                continue;

            ++declared;
            // Only matching pairs may be accepted; no layout is converted from one channel set to
            // another.
            EXPECT_TRUE (in == out);
            const auto known = std::find_if (formats.begin(), formats.end(),
                                             [&in] (const auto& f)
                                             { return f.set == in && f.declaredByJuceWrapper; });
            EXPECT_NE (known, formats.end()) << in.getDescription();
        }
    }

    // Each accepted pair matches a flagged format, and the totals agree. So the wrapper declares
    // exactly as many pairs as there are formats flagged declaredByJuceWrapper.
    EXPECT_EQ (declared, (int) std::count_if (formats.begin(), formats.end(), [] (const auto& f)
                                              { return f.declaredByJuceWrapper; }));
}
