/*
 * Hands out the embedded font files and builds each theme's typeface from its font, with the
 * symbol subset behind it. The shared pair is created on first request and kept in a singleton
 * until shutdown.
 */
#include "EmbeddedFonts.h"

#include "FallbackTypeface.h"

#include <OlvexBinaryData.h>

namespace EmbeddedFonts
{
Data vt323()
{
    return { OlvexBinaryData::VT323_400Regular_ttf, (size_t) OlvexBinaryData::VT323_400Regular_ttfSize };
}
Data shareTechMono()
{
    return { OlvexBinaryData::ShareTechMono_400Regular_ttf, (size_t) OlvexBinaryData::ShareTechMono_400Regular_ttfSize };
}
Data fallbackSymbols()
{
    return { OlvexBinaryData::DejaVuSansSubset_ttf, (size_t) OlvexBinaryData::DejaVuSansSubset_ttfSize };
}

static juce::Typeface::Ptr withFallback (Data primary)
{
    const auto fallback = fallbackSymbols();
    // get() yields a raw pointer, which the returned Typeface::Ptr takes its own reference to.
    return FallbackTypeface::fromFontData (primary.bytes, primary.size, fallback.bytes, fallback.size).get();
}

juce::Typeface::Ptr makeAmberTypeface()
{
    return withFallback (vt323());
}
juce::Typeface::Ptr makeGreenTypeface()
{
    return withFallback (shareTechMono());
}

namespace
{
    class SharedTypefaces : private juce::DeletedAtShutdown
    {
    public:
        SharedTypefaces() = default;
        // Clearing the instance on deletion stops getInstance from returning the deleted object.
        ~SharedTypefaces() override { clearSingletonInstance(); }

        juce::Typeface::Ptr amber { makeAmberTypeface() };
        juce::Typeface::Ptr green { makeGreenTypeface() };

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SharedTypefaces)
    };

    JUCE_IMPLEMENT_SINGLETON (SharedTypefaces)
}   // namespace

juce::Typeface::Ptr sharedAmberTypeface()
{
    return SharedTypefaces::getInstance()->amber;
}
juce::Typeface::Ptr sharedGreenTypeface()
{
    return SharedTypefaces::getInstance()->green;
}
}   // namespace EmbeddedFonts
