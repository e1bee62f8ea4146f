#include "OutputCeilingGuard.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "dsp/InstructionSets.h"
#include "dsp/SimdVector.h"

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. The vector helpers used here are forced inline, so no call crosses an ABI.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** sum of a[i] b[i] over n values, as 32 sums a lane apart: the loop vectorises without
    reordering any single sum, and four independent vectors of sums keep the multiply-adds from
    waiting on each other. */
OLVEX_VECTOR_CLONES
double dot (const double* a, const double* b, int n) noexcept
{
    constexpr int lanes = 32;
    double sums[lanes] = {};
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        for (int l = 0; l < lanes; ++l)
            sums[l] += a[i + l] * b[i + l];
    for (; i < n; ++i)
        sums[i % lanes] += a[i] * b[i];

    for (int width = lanes / 2; width > 0; width /= 2)
        for (int l = 0; l < width; ++l)
            sums[l] += sums[l + width];
    return sums[0];
}

/** The first index i in [from, to) with |x[i]| > level, or `to` if there is none. Runs of 64
    samples are tested at once (their largest magnitude against the level); only a run that
    holds one is searched sample by sample. */
OLVEX_VECTOR_CLONES
int firstAbove (const double* x, int from, int to, double level) noexcept
{
    int i = from;
#if OLVEX_VECTOR_EXTENSIONS
    using SimdVector::load;
    using SimdVector::Vec8;
    constexpr int run = 64;
    for (; i + run <= to; i += run)
    {
        Vec8 largest {};
        for (int v = 0; v < run / 8; ++v)
            largest = SimdVector::max (largest, SimdVector::abs (load<Vec8> (x + i + 8 * v)));
        if (SimdVector::largestLane (largest) > level)
            break;
    }
#endif
    for (; i < to; ++i)
        if (std::abs (x[i]) > level)
            return i;
    return to;
}

// Where a candidate's coarse estimates (a quarter sample apart) come this close to C, the 8x
// positions either side of the largest are estimated too: between quarter-sample points a peak
// of content up to 0.44 of the sample rate hides by at most about 0.5 dB.
constexpr double refineRangeDb = 0.6;

// The correction aims this far under C, so that overlapping dips settle in fewer passes.
constexpr double correctionTarget = 0.999;
}   // namespace

void OutputCeilingGuard::prepare (int maximumBlockLength, int channels)
{
    assert (maximumBlockLength > 0 && channels > 0);
    maxBlock = maximumBlockLength;
    numChannels = channels;

    // Stage 3 takes 8x to 4x, stage 2 4x to 2x, stage 1 2x to the base rate, each keeping the
    // later sample of a pair: y[j] = sum over q, l, k of h1[q] h2[l] h3[k] u[8j + 7 - (4q + 2l + k)].
    const double* h1 = Oversampler::getKernel (0);
    const double* h2 = Oversampler::getKernel (1);
    const double* h3 = Oversampler::getKernel (2);
    const int n1 = Oversampler::getKernelLength (0), n2 = Oversampler::getKernelLength (1), n3 = Oversampler::getKernelLength (2);
    assert (4 * (n1 - 1) + 2 * (n2 - 1) + (n3 - 1) + 1 == combinedLength);

    combined.assign ((size_t) combinedLength, 0.0);
    for (int q = 0; q < n1; ++q)
        for (int l = 0; l < n2; ++l)
            for (int k = 0; k < n3; ++k)
                combined[(size_t) (4 * q + 2 * l + k)] += h1[q] * h2[l] * h3[k];

    combinedReversed.assign (combined.rbegin(), combined.rend());

    // The main lobe: from the first tap to the first zero crossing after the largest.
    const auto peakAt = (int) (std::max_element (combined.begin(), combined.end()) - combined.begin());
    lobeLength = peakAt + 1;
    while (lobeLength < combinedLength && combined[(size_t) lobeLength] > 0.0)
        ++lobeLength;

    lobe.assign ((size_t) lobeLength, 0.0);
    for (int k = 0; k < lobeLength; ++k)
        lobe[(size_t) k] = std::max (0.0, combined[(size_t) k]) / combined[(size_t) peakAt];

    history.assign ((size_t) numChannels * historyLength, 0.0);
    lastOutput.assign ((size_t) numChannels, 0.0);
    peaks.assign ((size_t) maxBlock, Peak { 0, 0.0 });
    dip.assign ((size_t) maxBlock * Oversampler::factor, 1.0);

    reset();
}

void OutputCeilingGuard::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    std::fill (lastOutput.begin(), lastOutput.end(), 0.0);
    std::fill (dip.begin(), dip.end(), 1.0);
    counts = {};
}

OutputCeilingGuard::Counts OutputCeilingGuard::takeCounts() noexcept
{
    const auto taken = counts;
    counts = {};
    return taken;
}

double OutputCeilingGuard::estimateAt (const double* block8x, const double* past, int p) const noexcept
{
    // w[p] = sum over s of g[384 - s] u[p - 384 + s], with u[q] = past[384 + q] for q < 0.
    assert (p >= -historyLength);
    const int fromPast = std::clamp (historyLength - p, 0, combinedLength);
    const double* g = combinedReversed.data();

    double sum = 0.0;
    if (fromPast > 0)
        sum += dot (g, past + historyLength + p - historyLength, fromPast);
    if (fromPast < combinedLength)
        sum += dot (g + fromPast, block8x + (p - historyLength + fromPast), combinedLength - fromPast);
    return sum;
}

int OutputCeilingGuard::findPeaks (const double* block8x, const double* past, const double* output, int n,
                                   double previousOutput, double ceiling, int from, int to) noexcept
{
    const double candidate = candidateLevel;
    const double refine = refineLevel;
    int found = 0;

    for (int j = from; j < to; ++j)
    {
        // Sample j is a candidate when it or the sample before it is near C: quiet runs are
        // passed over by the vectorised search.
        const double before = std::abs (j > 0 ? output[j - 1] : previousOutput);
        if (before <= candidate)
        {
            j = firstAbove (output, j, to, candidate);
            if (j == to)
                break;
        }

        // Sample j sits at 8x position 8j + 7; the gap before it holds positions 8j .. 8j + 6.
        int bestAt = 8 * j + 7;
        double best = output[j];

        auto consider = [&] (int p)
        {
            const double w = estimateAt (block8x, past, p);
            if (std::abs (w) > std::abs (best))
            {
                best = w;
                bestAt = p;
            }
        };

        for (const int offset : { 1, 3, 5 })
            consider (8 * j + offset);

        // Near C the gap is read at 8x around its largest point: the positions either side of
        // it fill in the 8x grid there, the only place a peak of this band-limited signal
        // can lie higher.
        if (std::abs (best) > refine)
        {
            const int around = bestAt;
            for (const int p : { around - 1, around + 1 })
                if (p >= 8 * j && p <= 8 * j + 6)
                    consider (p);
        }

        if (std::abs (best) > ceiling)
            peaks[(size_t) found++] = { bestAt, best };
    }

    return found;
}

OutputCeilingGuard::Range OutputCeilingGuard::applyDips (double* block8x, int n8, double ceiling, int numPeaks) noexcept
{
    const double target = ceiling * correctionTarget;
    int touchedFrom = n8, touchedTo = -1;

    for (int index = 0; index < numPeaks; ++index)
    {
        const auto& peak = peaks[(size_t) index];

        // The 8x samples that feed this estimate most, weighted by the lobe: a gain dip
        // 1 - a lobe[k] at position p - k lowers the estimate by a times s.
        const int p = peak.position;
        const double sign = peak.value > 0.0 ? 1.0 : -1.0;
        double s = 0.0;
        for (int k = 0; k < lobeLength && p - k >= 0; ++k)
            s += combined[(size_t) k] * lobe[(size_t) k] * block8x[p - k];
        s *= sign;

        if (s <= 1.0e-12)
            continue;   // nothing in this block feeds it the right way: the final clip holds it

        const double depth = std::min ((std::abs (peak.value) - target) / s, 1.0);
        if (depth <= 0.0)
            continue;

        for (int k = 0; k < lobeLength && p - k >= 0; ++k)
            dip[(size_t) (p - k)] = std::min (dip[(size_t) (p - k)], 1.0 - depth * lobe[(size_t) k]);

        touchedFrom = std::min (touchedFrom, std::max (0, p - lobeLength + 1));
        touchedTo = std::max (touchedTo, p);
    }

    for (int i = touchedFrom; i <= touchedTo; ++i)
    {
        block8x[i] *= dip[(size_t) i];
        dip[(size_t) i] = 1.0;
    }

    return { touchedFrom, touchedTo };
}

void OutputCeilingGuard::downsampleChannel (Oversampler& oversampler, int channel, double* output, int n, double ceilingDb) noexcept
{
    assert (channel >= 0 && channel < numChannels);
    assert (n >= 0 && n <= maxBlock);

    double* block8x = oversampler.getOversampledChannels()[channel];
    double* past = history.data() + (size_t) channel * historyLength;
    const int n8 = n * Oversampler::factor;
    if (ceilingDb != levelsCeilingDb)
    {
        levelsCeilingDb = ceilingDb;
        ceilingLevel = std::pow (10.0, ceilingDb / 20.0);
        candidateLevel = ceilingLevel * std::pow (10.0, -candidateRangeDb / 20.0);
        refineLevel = ceilingLevel * std::pow (10.0, -refineRangeDb / 20.0);
    }
    const double ceiling = ceilingLevel;

    oversampler.saveDownState (channel, savedState);
    oversampler.downsampleChannel (channel, output, n);

    // The first pass looks at the whole block; later ones only where the dips changed the output:
    // the gaps whose estimates read a lowered 8x sample (the combined filter spans 384 of them).
    int from = 0, to = n;
    for (int pass = 0;; ++pass)
    {
        const int found = findPeaks (block8x, past, output, n, lastOutput[(size_t) channel], ceiling, from, to);
        if (found == 0 || pass == maximumPasses)
            break;

        const auto touched = applyDips (block8x, n8, ceiling, found);
        if (touched.last < touched.first)
            break;   // nothing here could be lowered: the final clip holds the samples

        oversampler.restoreDownState (channel, savedState);
        oversampler.downsampleChannel (channel, output, n);
        ++counts.extraPasses;

        from = std::max (0, touched.first / Oversampler::factor - 1);
        to = std::min (n, (touched.last + historyLength) / Oversampler::factor + 2);
    }

    if (firstAbove (output, 0, n, ceiling) < n)
    {
        for (int j = 0; j < n; ++j)
        {
            if (std::abs (output[j]) > ceiling)
            {
                output[j] = std::copysign (ceiling, output[j]);
                ++counts.clippedSamples;
            }
        }
    }

    // The 8x samples this block brought down are the next block's past.
    if (n8 >= historyLength)
    {
        std::copy (block8x + n8 - historyLength, block8x + n8, past);
    }
    else if (n8 > 0)
    {
        std::copy (past + n8, past + historyLength, past);
        std::copy (block8x, block8x + n8, past + historyLength - n8);
    }

    if (n > 0)
        lastOutput[(size_t) channel] = output[n - 1];
}
