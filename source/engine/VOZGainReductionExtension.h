#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi")
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

/** Reports the plug-in's gain reduction to VST3 hosts that support PreSonus' gain-reduction
    extension. JUCE's VST3 wrapper asks the processor (as a juce::VST3ClientExtensions) for extra
    interfaces of its audio-processor and edit-controller objects; the processor forwards to this
    object, which hands out its IGainReductionInfo face for that interface's ID on both.

    The face is not reference counted: it lives and dies with the processor, so addRef and release
    only return 1. Only the IIDs that the SDK headers define inline are compared (never the
    FUID::iid members, which are defined inside the VST3 wrapper), so this links without it. */
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor")   // the SDK's interfaces have none; ours is virtual
class VOZGainReductionExtension : public juce::VST3ClientExtensions,
                                  public Presonus::IGainReductionInfo
{
public:
    VOZGainReductionExtension() = default;
    ~VOZGainReductionExtension() override = default;

    //==============================================================================
    int32_t queryIEditController (const Steinberg::TUID queriedIid, void** obj) override;
    int32_t queryIAudioProcessor (const Steinberg::TUID queriedIid, void** obj) override;
    void setIComponentHandler (Steinberg::FUnknown*) override {}
    void setIHostApplication (Steinberg::FUnknown*) override {}
    bool getPluginHasMainInput() const override { return true; }

    //==============================================================================
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    /** -max (hostGrDb, 0): zero or negative, as the host expects. */
    double PLUGIN_API getGainReductionValueInDb() override;

    //==============================================================================
    /** The host gain reduction in dB (positive = reduction), set by the processor's 50 ms timer. */
    void setHostGainReductionDb (float gainReductionDb) noexcept { hostGrDb.store (gainReductionDb, std::memory_order_relaxed); }
    float getHostGainReductionDb() const noexcept { return hostGrDb.load (std::memory_order_relaxed); }

    /** The interface ID this object answers besides FUnknown's. */
    static const Steinberg::TUID& gainReductionInterfaceId() noexcept { return Presonus::IGainReductionInfo_iid; }

private:
    std::atomic<float> hostGrDb { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (VOZGainReductionExtension)
};
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
