#pragma once

#include "engine/PluginProcessor.h"
#include "engine/PreparedProcessor.h"

#include <memory>
#include <random>

/** Small helpers shared by the processor-level tests. */
namespace ProcessorHarness
{
/** A processor created as if by the given wrapper, with the layout applied and prepared. */
inline std::unique_ptr<PluginProcessor> make (juce::AudioChannelSet layout = juce::AudioChannelSet::stereo(),
                                              double sampleRate = 48000.0, int blockSize = 512,
                                              juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
{
    PreparedProcessor::Setup setup;
    setup.layout = layout;
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;
    setup.wrapper = wrapper;
    return PreparedProcessor::make (setup);
}

/** Sets a parameter by its plain value, with host notification (as an attachment would). */
inline void setParameter (PluginProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.getParameterTree().getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

/** Fills every channel with seeded programme-like noise: a few sines plus noise at the given peak level. */
template <typename Sample>
inline void fillProgramme (juce::AudioBuffer<Sample>& buffer, double sampleRate, float peakGain, unsigned seed, int offset = 0)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> noise (0.0, 0.15);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (offset + i) / sampleRate;
            const double v = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t + ch)
                             + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1870.0 * t)
                             + noise (rng);
            d[i] = (Sample) (peakGain * v);
        }
    }
}
}
