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

/** Times one step (add the next value, read the result) on a store kept near its capacity: it
    is filled to `headroom` values short of the last and refilled, untimed, when they are used up. */
template <typename Store, typename Value, typename Read>
void timeStepsNearCapacity (benchmark::State& state, Store& store, const std::vector<Value>& values, Read read)
{
    const int capacity = (int) values.size();
    constexpr int headroom = 1000;

    auto refill = [&]
    {
        store.clear();
        for (int i = 0; i < capacity - headroom; ++i)
            store.add (values[(size_t) i]);
    };
    refill();
    int next = capacity - headroom;

    for (auto _ : state)
    {
        if (next == capacity)
        {
            state.PauseTiming();
            refill();
            next = capacity - headroom;
            state.ResumeTiming();
        }

        store.add (values[(size_t) next++]);
        benchmark::DoNotOptimize (read (store));
    }
}

void rangeStepOnTenHourHistory (benchmark::State& state)
{
    const auto values = tenHoursOfShortTermValues();
    OrderedLoudnessHistory history;
    history.prepare (tenHours);
    timeStepsNearCapacity (state, history, values, [] (const OrderedLoudnessHistory& h)
                           { return h.loudnessRange(); });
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
    std::vector<double> meanSquares ((size_t) oneHour);
    for (auto& ms : meanSquares)
        ms = MeterMath::lufsToMeanSquare (std::max (-69.0, level (rng)));

    GatedLoudnessIntegrator integrator;
    integrator.prepare (oneHour);
    timeStepsNearCapacity (state, integrator, meanSquares, [] (const GatedLoudnessIntegrator& g)
                           { return g.integratedLufs(); });
}
}   // namespace

BENCHMARK (integratedStepOnFullHourList)->Unit (benchmark::kMicrosecond);
BENCHMARK (rangeStepOnTenHourHistory)->Unit (benchmark::kMicrosecond);
BENCHMARK (copyAndSortReferenceOnTenHourHistory)->Unit (benchmark::kMicrosecond);
