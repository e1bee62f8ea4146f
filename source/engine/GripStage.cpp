#include "GripStage.h"

#include "dsp/FastMath.h"
#include "dsp/SimdVector.h"
#include "dsp/InstructionSets.h"

#include <cassert>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

void GripStage::prepare (double oversampledRate)
{
    assert (oversampledRate > 0.0);

    fs8 = oversampledRate;
    attackPole = std::exp (-1.0 / (fs8 * 0.00001));
    setParameters (-1.0, 0.5);
    reset();
}

void GripStage::reset() noexcept
{
    gripGr = 0.0;
    blockMax = 0.0f;
}

void GripStage::setParameters (double ceilingDb, double grip) noexcept
{
    threshold = ceilingDb - 6.0 * grip;
    knee = 6.0 * (0.8 - 0.6 * grip);
    releasePole = std::exp (-1.0 / ((50.0 - 45.0 * grip) * 0.001 * fs8));

    kneeStartLinear = std::pow (10.0, (threshold - knee / 2.0) / 20.0);
}

OLVEX_VECTOR_CLONES
void GripStage::computeTargets (const double* peak, double* targets, int n) const noexcept
{
    const double t = threshold, w = knee;
    const double kneeStart = t - w / 2.0, kneeEnd = t + w / 2.0;
    const double linearStart = kneeStartLinear;

    auto target = [=] (double x)
    {
        const double level = FastMath::decibels (x);
        const double d = level - kneeStart;
        const double curve = level >= kneeEnd ? level - t : d * d / (2.0 * w);

        // Peaks under the knee are told by a linear comparison; it also keeps silence and
        // denormals, whose logarithm is meaningless here, at 0.
        return (x <= linearStart || level <= kneeStart) ? 0.0 : curve;
    };

    // Most runs of peaks lie wholly under the knee: those skip the logarithm.
    int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
    using namespace SimdVector;
    constexpr int lanes = 8;

    auto targetRun = [&] (int at) OLVEX_INLINE_LAMBDA
    {
        if (! anyLane (load<Vec8> (peak + at) > linearStart))
        {
            store<Vec8> (targets + at, Vec8 {});
            return;
        }

        for (int j = 0; j < lanes; ++j)
            targets[at + j] = target (peak[at + j]);
    };

    // Four runs are tested together first, so the test across the lanes is mostly paid once
    // per 32 samples.
    constexpr int wide = 4 * lanes;
    for (; i + wide <= n; i += wide)
    {
        const Vec8 m = SimdVector::max (SimdVector::max (load<Vec8> (peak + i), load<Vec8> (peak + i + lanes)),
                                        SimdVector::max (load<Vec8> (peak + i + 2 * lanes), load<Vec8> (peak + i + 3 * lanes)));
        if (! anyLane (m > linearStart))
        {
            for (int at = i; at < i + wide; at += lanes)
                store<Vec8> (targets + at, Vec8 {});
            continue;
        }

        for (int at = i; at < i + wide; at += lanes)
            targetRun (at);
    }

    for (; i + lanes <= n; i += lanes)
        targetRun (i);
#endif

    for (; i < n; ++i)
        targets[i] = target (peak[i]);
}

GripStage::Run GripStage::beginRun() const noexcept
{
    return { gripGr, attackPole, releasePole, 1.0 - attackPole, 1.0 - releasePole };
}

Reduction::Summary GripStage::endRun (Run run) noexcept
{
    gripGr = run.gr;
    blockMax = std::max (blockMax, (float) run.largest);

    Reduction::Summary summary;
    summary.reduces = run.largest > 0.0;
    summary.mutes = run.mutes;
    return summary;
}
