#include "SkyReference.h"
#include "dsp/SimdVector.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** state = state keep + take x[i] over n samples. */
OLVEX_VECTOR_CLONES
void smooth (double& state, double keep, double take, const double* x, int n) noexcept
{
    // Only the value at the end is read, so whole runs of 8 go in closed form: sample j of a run
    // weighs take keep^(7 - j) at the run's end, and what was gathered decays by keep^8 per run.
    double s = state;
    int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
    using namespace SimdVector;
    constexpr int lanes = 8;

    if (n >= lanes)
    {
        Vec8 weights;
        double power = 1.0;   // keep^(7 - j), then keep^8
        for (int j = lanes - 1; j >= 0; --j)
        {
            weights[j] = take * power;
            power *= keep;
        }
        const double keep8 = power;

        Vec8 gathered {};
        double decayed = 1.0;

        for (; i + lanes <= n; i += lanes)
        {
            gathered = gathered * keep8 + weights * load<Vec8> (x + i);
            decayed *= keep8;
        }

        double sum = 0.0;
        for (int j = 0; j < lanes; ++j)
            sum += gathered[j];

        s = s * decayed + sum;
    }
#endif

    for (; i < n; ++i)
        s = s * keep + take * x[i];

    state = s;
}
}

void SkyReference::prepare (double sampleRate, int numMainChannels)
{
    assert (sampleRate > 0.0);
    assert (numMainChannels >= 0);

    fs = sampleRate;
    filters.assign ((size_t) numMainChannels, KWeightingFilter {});
    for (auto& f : filters)
        f.prepare (sampleRate);

    invMain = numMainChannels > 0 ? 1.0 / numMainChannels : 0.0;
    coef50 = 1.0 - std::exp (-1.0 / (0.05 * fs));
    reset();
}

void SkyReference::reset() noexcept
{
    for (auto& f : filters)
        f.reset();

    skyTau = defaultTau;
    skyTauTarget = defaultTau;
    updateCoefficient();
    skyMeanSquare = 0.0;
    rawMeanSquare50 = 0.0;
    updateLevelAndSilence();
}

void SkyReference::setSkyTau (double seconds) noexcept
{
    const double v = std::clamp (seconds, 0.3, maximumTau);
    const double tolerance = std::numeric_limits<double>::epsilon() * std::max (std::abs (v), std::abs (skyTau));

    if (std::abs (v - skyTau) > tolerance)
    {
        skyTau = v;
        skyTauTarget = v;
        updateCoefficient();
    }
}

void SkyReference::updateCoefficient() noexcept
{
    skyCoef = fs > 0.0 ? 1.0 - std::exp (-1.0 / (fs * skyTau)) : 1.0;
}

void SkyReference::adaptSmoothingTime (double slopeLong, double foresight) noexcept
{
    // Fast level changes shorten the time, slow ones lengthen it; Foresight scales how far.
    float a = 1.0f / std::max (std::abs ((float) slopeLong) / 40.0f, 0.25f);
    a = std::clamp (a, 0.3f, 3.0f);
    skyTauTarget = 1.0 + foresight * ((double) a - 1.0);

    skyTau += (skyTauTarget - skyTau) * (skyTau > skyTauTarget ? tauFallCoef : tauRiseCoef);
    skyTau = std::clamp (skyTau, minimumTau, maximumTau);
    updateCoefficient();
}

void SkyReference::process (const double* const* channels, int numChannels, const int* mainChannels, int numMain, int n) noexcept
{
    // Without main channels the detector holds its state.
    if (numMain > 0 && n > 0)
    {
        // ms + c (sum * invMain - ms), arranged as ms (1 - c) + (c invMain) sum: each recursion
        // step is one multiply-add.
        const double keep = 1.0 - skyCoef, take = skyCoef * invMain;
        const double keep50 = 1.0 - coef50, take50 = coef50 * invMain;
        double ms = skyMeanSquare;
        double raw = rawMeanSquare50;

        for (int start = 0; start < n; start += scratchLength)
        {
            const int length = std::min (scratchLength, n - start);
            sumSquares (channels, numChannels, mainChannels, numMain, start, length);
            smooth (ms, keep, take, weightedSquares.data(), length);
            smooth (raw, keep50, take50, rawSquares.data(), length);
        }

        skyMeanSquare = ms;
        rawMeanSquare50 = raw;
    }

    updateLevelAndSilence();
}

void SkyReference::sumSquares (const double* const* channels, int numChannels, const int* mainChannels, int numMain,
                               int start, int length) noexcept
{
    // Channel by channel, in main-channel order, so each sample's sums add up in that order;
    // the filters go two at a time so their recursions overlap.
    double* weighted = weightedSquares.data();
    double* rawSum = rawSquares.data();
    bool firstRaw = true, firstWeighted = true;
    int waiting = -1;
    const double* waitingInput = nullptr;

    for (int k = 0; k < numMain; ++k)
    {
        if (mainChannels[k] >= numChannels)
            continue;

        const double* x = channels[mainChannels[k]] + start;

        if (firstRaw)
            for (int i = 0; i < length; ++i)
                rawSum[i] = x[i] * x[i];
        else
            for (int i = 0; i < length; ++i)
                rawSum[i] += x[i] * x[i];
        firstRaw = false;

        if (waiting < 0)
        {
            waiting = k;
            waitingInput = x;
            continue;
        }

        KWeightingFilter::filterSquaresInto (filters[(size_t) waiting], waitingInput, filters[(size_t) k], x,
                                             weighted, length, firstWeighted);
        firstWeighted = false;
        waiting = -1;
    }

    if (waiting >= 0)
    {
        filters[(size_t) waiting].filterSquaresInto (waitingInput, weighted, length, firstWeighted);
        firstWeighted = false;
    }

    if (firstWeighted)
        std::fill (weighted, weighted + length, 0.0);

    if (firstRaw)
        std::fill (rawSum, rawSum + length, 0.0);
}

void SkyReference::updateLevelAndSilence() noexcept
{
    skyLevel = skyMeanSquare <= 1.0e-20 ? silentLevel
                                        : (float) (10.0 * std::log10 (skyMeanSquare) - 0.691) + 16.0f;
    silent = rawMeanSquare50 <= 1.0e-20 || 10.0 * std::log10 (rawMeanSquare50) < -60.0;
}
