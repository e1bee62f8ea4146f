#include "GripStage.h"

#include "FastMath.h"
#include "VectorClones.h"

#include <cassert>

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

    for (int i = 0; i < n; ++i)
    {
        const double x = peak[i];
        const double level = FastMath::decibels (x);
        const double d = level - kneeStart;
        const double curve = level >= kneeEnd ? level - t : d * d / (2.0 * w);

        // Peaks under the knee (most of them) are told by a linear comparison; it also keeps
        // silence and denormals, whose logarithm is meaningless here, at 0.
        targets[i] = (x <= linearStart || level <= kneeStart) ? 0.0 : curve;
    }
}

GripStage::Run GripStage::beginRun() const noexcept
{
    return { gripGr, attackPole, releasePole };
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
