#include "AaxDescription.h"

#include "BusLayouts.h"

namespace AaxDescription
{
const std::vector<StemFormat>& stemFormats()
{
    // JUCE 7.0.5's AAX wrapper only knows the stem formats up to 7.1.2; the immersive layouts need
    // a wrapper that maps them (the AAX SDK has 5.1.2, 5.1.4, 7.1.4 and 9.1.6 stem formats).
    struct Name
    {
        const char* layout;
        const char* stem;
        bool juceWrapper;
    };
    static const Name names[] {
        { "mono", "AAX_eStemFormat_Mono", true },
        { "stereo", "AAX_eStemFormat_Stereo", true },
        { "lcr", "AAX_eStemFormat_LCR", true },
        { "quad", "AAX_eStemFormat_Quad", true },
        { "5.1", "AAX_eStemFormat_5_1", true },
        { "7.1", "AAX_eStemFormat_7_1_DTS", true },
        { "5.1.2", "AAX_eStemFormat_5_1_2", false },
        { "5.1.4", "AAX_eStemFormat_5_1_4", false },
        { "7.1.2", "AAX_eStemFormat_7_1_2", true },
        { "7.1.4", "AAX_eStemFormat_7_1_4", false },
        { "9.1.6", "AAX_eStemFormat_9_1_6", false },
    };

    static const std::vector<StemFormat> formats = []
    {
        std::vector<StemFormat> list;

        for (const auto& layout : BusLayouts::all())
            for (const auto& n : names)
                if (juce::String (n.layout) == layout.name)
                    list.push_back ({ layout.name, n.stem, layout.set, n.juceWrapper });

        return list;
    }();

    return formats;
}
}
