#include "SkyReference.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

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
        const double c = skyCoef;
        const double c50 = coef50;
        double ms = skyMeanSquare;
        double raw = rawMeanSquare50;

        for (int i = 0; i < n; ++i)
        {
            double weightedSum = 0.0, rawSum = 0.0;

            for (int k = 0; k < numMain; ++k)
            {
                const int ch = mainChannels[k];
                if (ch >= numChannels)
                    continue;

                const double x = channels[ch][i];
                const double y = filters[(size_t) k].processSample (x);
                weightedSum += y * y;
                rawSum += x * x;
            }

            ms += c * (weightedSum * invMain - ms);
            raw += c50 * (rawSum * invMain - raw);
        }

        skyMeanSquare = ms;
        rawMeanSquare50 = raw;
    }

    updateLevelAndSilence();
}

void SkyReference::updateLevelAndSilence() noexcept
{
    skyLevel = skyMeanSquare <= 1.0e-20 ? silentLevel
                                        : (float) (10.0 * std::log10 (skyMeanSquare) - 0.691) + 16.0f;
    silent = rawMeanSquare50 <= 1.0e-20 || 10.0 * std::log10 (rawMeanSquare50) < -60.0;
}
