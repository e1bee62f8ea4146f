// Realtime factor of the 8x round trip alone (up, then down), per channel count, block 512.
#include <benchmark/benchmark.h>

#include "dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
void oversamplerRoundTrip (benchmark::State& state)
{
    const int numChannels = (int) state.range (0);
    const auto sets = Oversampler::kernelSetsForThisCpu();
    const auto& kernels = sets[std::min ((size_t) state.range (1), sets.size() - 1)];
    const int blockSize = (int) state.range (2);
    constexpr double sampleRate = 48000.0;

    Oversampler oversampler;
    oversampler.prepare (blockSize, numChannels, sampleRate);
    oversampler.useKernels (kernels);
    state.SetLabel (kernels.name);

    std::mt19937 rng (99u);
    std::uniform_real_distribution<double> uni (-0.5, 0.5);
    std::vector<std::vector<double>> audio ((size_t) numChannels, std::vector<double> ((size_t) blockSize));
    std::vector<double*> channels;
    for (auto& c : audio)
    {
        for (auto& x : c)
            x = uni (rng);
        channels.push_back (c.data());
    }

    for (auto _ : state)
    {
        oversampler.upsample (channels.data(), numChannels, blockSize);
        oversampler.downsample (channels.data(), numChannels, blockSize);
        benchmark::DoNotOptimize (channels[0][0]);
    }

    state.counters["realtime_x"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
}

// Arguments: channels, kernel set (0 = the widest this CPU runs, then narrower ones), block size.
BENCHMARK (oversamplerRoundTrip)->ArgsProduct ({ { 1, 2, 16 }, { 0, 1, 2 }, { 512 } })->Unit (benchmark::kMicrosecond);
// Small blocks: everything stays in the first-level cache, which shows the filter loops' own speed.
BENCHMARK (oversamplerRoundTrip)->ArgsProduct ({ { 1 }, { 0 }, { 64, 128 } })->Unit (benchmark::kMicrosecond);
