// Saving and restoring the downsampling memory of one channel.
#include "Oversampler.h"

#include <algorithm>
#include <cassert>

void Oversampler::saveDownState (int channel, DownState& state) const noexcept
{
    assert (channel >= 0 && channel < numChannelsPrepared);
    double* out = state.values.data();

    // Stages go in index order, each writing its even past and then its odd past; restoreDownState
    // reads back in this same order.
    for (const auto& stage : stages)
    {
        // Within each stage's vectors a channel's past starts at channel × past.
        const auto offset = (size_t) channel * (size_t) stage.past;
        out = std::copy_n (stage.downPastEven.data() + offset, stage.past, out);
        out = std::copy_n (stage.downPastOdd.data() + offset, stage.past, out);
    }

    // Kernels of 65, 49 and 33 taps give pasts of 32, 24 and 16, so 2 × 72 = 144 values fill the
    // array exactly.
    assert (out == state.values.data() + state.values.size());
}

void Oversampler::restoreDownState (int channel, const DownState& state) noexcept
{
    assert (channel >= 0 && channel < numChannelsPrepared);
    const double* in = state.values.data();

    for (auto& stage : stages)
    {
        const auto offset = (size_t) channel * (size_t) stage.past;
        std::copy_n (in, stage.past, stage.downPastEven.data() + offset);
        std::copy_n (in + stage.past, stage.past, stage.downPastOdd.data() + offset);
        in += 2 * stage.past;
    }
}
