#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** A slow, fine reference for true peaks: 16x interpolation with a long Kaiser-windowed sinc
    (32 taps each side), far finer than any meter under test. Only gaps whose inputs could reach
    the largest value found so far are interpolated. */
namespace TruePeakReference
{
inline double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

inline double peakOf (const double* x, int n, int factor = 16)
{
    constexpr int side = 32;
    constexpr double beta = 9.0;
    const double pi = 3.14159265358979323846;

    std::vector<std::array<double, 2 * side>> phases ((size_t) factor);
    double bound = 1.0;
    for (int q = 0; q < factor; ++q)
    {
        double absolute = 0.0;
        for (int k = 0; k < 2 * side; ++k)
        {
            const double t = (double) (k - side + 1) - (double) q / factor;
            const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double r = t / (side + 0.5);
            const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            phases[(size_t) q][(size_t) k] = sinc * window;
            absolute += std::abs (sinc * window);
        }
        bound = std::max (bound, absolute);
    }

    auto at = [&] (int i)
    { return i >= 0 && i < n ? x[i] : 0.0; };
    auto interpolate = [&] (int m, int q)
    {
        double v = 0.0;
        for (int k = 0; k < 2 * side; ++k)
            v += phases[(size_t) q][(size_t) k] * at (m - side + 1 + k);
        return std::abs (v);
    };

    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));

    // Quarter-sample points first; between them a peak of content below 0.45 of the sample
    // rate hides by less than 1 dB, so only gaps that come within 1 dB get all 16 points.
    std::vector<double> coarse ((size_t) n + 1, 0.0);
    for (int m = -1; m < n; ++m)
    {
        double inputs = 0.0;
        for (int k = 0; k < 2 * side; ++k)
            inputs = std::max (inputs, std::abs (at (m - side + 1 + k)));
        if (inputs * bound <= peak)
            continue;

        double v = std::max (std::abs (at (m)), std::abs (at (m + 1)));
        for (int q = factor / 4; q < factor; q += factor / 4)
            v = std::max (v, interpolate (m, q));
        coarse[(size_t) (m + 1)] = v;
        peak = std::max (peak, v);
    }

    const double refine = peak * std::pow (10.0, -1.0 / 20.0);
    for (int m = -1; m < n; ++m)
    {
        if (coarse[(size_t) (m + 1)] <= refine)
            continue;
        for (int q = 1; q < factor; ++q)
            peak = std::max (peak, interpolate (m, q));
    }
    return peak;
}
}   // namespace TruePeakReference
