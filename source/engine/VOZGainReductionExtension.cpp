#include "VOZGainReductionExtension.h"

namespace
{
bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b) noexcept
{
    return Steinberg::FUnknownPrivate::iidEqual (a, b);
}
}

int32_t VOZGainReductionExtension::queryIEditController (const Steinberg::TUID queriedIid, void** obj)
{
    // PreSonus' header says the edit controller implements the interface, and hosts that follow
    // it ask there; others ask the audio processor. Both get the same face.
    return queryIAudioProcessor (queriedIid, obj);
}

int32_t VOZGainReductionExtension::queryIAudioProcessor (const Steinberg::TUID queriedIid, void** obj)
{
    if (sameIid (queriedIid, Presonus::IGainReductionInfo_iid))
    {
        addRef();
        *obj = static_cast<Presonus::IGainReductionInfo*> (this);
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNotImplemented;
}

Steinberg::tresult PLUGIN_API VOZGainReductionExtension::queryInterface (const Steinberg::TUID queriedIid, void** obj)
{
    if (sameIid (queriedIid, Presonus::IGainReductionInfo_iid) || sameIid (queriedIid, Steinberg::FUnknown_iid))
    {
        addRef();
        *obj = static_cast<Presonus::IGainReductionInfo*> (this);
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNotImplemented;
}

double PLUGIN_API VOZGainReductionExtension::getGainReductionValueInDb()
{
    return -(double) juce::jmax (getHostGainReductionDb(), 0.0f);
}
