// The meter's steps late in a long session. The once-a-second loudness-range step on ten hours of
// history (36000 short-term values): the meter adds the new value to its ordered history and
// reads the range; the reference case is the copy, gate and sort of the whole history it
// replaced. The 100 ms integrated step with its list of gated blocks full (one hour): one block
// added and the integrated loudness read.
#include <benchmark/benchmark.h>

#include "metering/GatedLoudnessIntegrator.h"
#include "metering/LoudnessMeter.h"
#include "metering/MeterMath.h"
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

void integratedStepOnFullHourList (benchmark::State& state)
{
    std::mt19937 rng (60u);
    std::normal_distribution<double> level (-18.0, 6.0);
    constexpr int oneHour = LoudnessMeter::gatedListCapacity;
    constexpr int headroom = 1000;   // blocks added while timed; then the list is built again
    std::vector<double> meanSquares ((size_t) oneHour);
    for (auto& ms : meanSquares)
        ms = MeterMath::lufsToMeanSquare (std::max (-69.0, level (rng)));

    GatedLoudnessIntegrator integrator;
    integrator.prepare (oneHour);
    auto refill = [&]
    {
        integrator.clear();
        for (int i = 0; i < oneHour - headroom; ++i)
            integrator.add (meanSquares[(size_t) i]);
    };
    refill();
    int next = oneHour - headroom;

    for (auto _ : state)
    {
        if (next == oneHour)
        {
            state.PauseTiming();
            refill();
            next = oneHour - headroom;
            state.ResumeTiming();
        }

        integrator.add (meanSquares[(size_t) next++]);
        benchmark::DoNotOptimize (integrator.integratedLufs());
    }
}
}   // namespace

BENCHMARK (integratedStepOnFullHourList)->Unit (benchmark::kMicrosecond);
BENCHMARK (rangeStepOnTenHourHistory)->Unit (benchmark::kMicrosecond);
BENCHMARK (copyAndSortReferenceOnTenHourHistory)->Unit (benchmark::kMicrosecond);
