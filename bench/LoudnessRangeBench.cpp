// The once-a-second loudness-range step late in a long session: ten hours of history (36000
// short-term values). The meter's step adds the new value to its ordered history and reads the
// range; the reference case is the copy, gate and sort of the whole history it replaced.
#include <benchmark/benchmark.h>

#include "metering/LoudnessMeter.h"
#include "metering/OrderedLoudnessHistory.h"

#include <random>
#include <vector>

namespace
{
constexpr int tenHours = LoudnessMeter::historyCapacity;

std::vector<float> tenHoursOfShortTermValues()
{
    std::mt19937 rng (10u);
    std::normal_distribution<float> level (-18.0f, 6.0f);
    std::vector<float> values ((size_t) tenHours);
    for (auto& v : values)
        v = level (rng);
    return values;
}

void rangeStepOnTenHourHistory (benchmark::State& state)
{
    const auto values = tenHoursOfShortTermValues();
    constexpr int headroom = 1000;   // values added while timed; then the history is built again
    OrderedLoudnessHistory history;
    history.prepare (tenHours);

    auto refill = [&]
    {
        history.clear();
        for (int i = 0; i < tenHours - headroom; ++i)
            history.add (values[(size_t) i]);
    };
    refill();
    int next = tenHours - headroom;

    for (auto _ : state)
    {
        if (next == tenHours)
        {
            state.PauseTiming();
            refill();
            next = tenHours - headroom;
            state.ResumeTiming();
        }

        history.add (values[(size_t) next++]);
        benchmark::DoNotOptimize (history.loudnessRange());
    }
}

void copyAndSortReferenceOnTenHourHistory (benchmark::State& state)
{
    const auto values = tenHoursOfShortTermValues();
    std::vector<float> scratch;
    scratch.reserve (values.size());

    for (auto _ : state)
    {
        scratch.assign (values.begin(), values.end());
        benchmark::DoNotOptimize (LoudnessMeter::loudnessRangeOf (scratch));
    }
}
}   // namespace

BENCHMARK (rangeStepOnTenHourHistory)->Unit (benchmark::kMicrosecond);
BENCHMARK (copyAndSortReferenceOnTenHourHistory)->Unit (benchmark::kMicrosecond);
