/*
 * Computes the K-weighting shelf and high-pass coefficients for a sample rate and runs the cascade
 * over blocks, for one channel or two in one loop, either summing the squared outputs or writing
 * them into an array. Until prepare runs, both biquads pass input through unchanged, with b0 at 1
 * and every other coefficient at 0. Each block call carries the filter state forward, so
 * consecutive blocks of a channel join up.
 */
#include "KWeightingFilter.h"
#include "VectorClones.h"

#include <cassert>
#include <cmath>

void KWeightingFilter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);

    {
        // High shelf, +4 dB above about 1.7 kHz (corner 1681.97 Hz, Q 0.7071).
        const double w0 = 10568.129191116848 / sampleRate;
        const double A = 1.2589254117941673;
        const double twoSqrtA = 2.244036908603927;
        // alpha is sin(w0) / (2Q); with Q 0.7071, 2Q is about 1.4142.
        const double alpha = std::sin (w0) / 1.4142;
        const double cosW0 = std::cos (w0);

        const double b0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + twoSqrtA * alpha);
        const double b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0);
        const double b2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtA * alpha);
        const double a0 = (A + 1.0) - (A - 1.0) * cosW0 + twoSqrtA * alpha;
        const double a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0);
        const double a2 = (A + 1.0) - (A - 1.0) * cosW0 - twoSqrtA * alpha;

        // Dividing every coefficient by a0 makes the leading feedback term 1, which
        // Biquad::processSample relies on by having no a0 term.
        shelf.b0 = b0 / a0;
        shelf.b1 = b1 / a0;
        shelf.b2 = b2 / a0;
        shelf.a1 = a1 / a0;
        shelf.a2 = a2 / a0;
    }

    {
        // High pass at 38.13 Hz, Q 0.5.
        const double w0 = 239.57785576275765 / sampleRate;
        // With Q 0.5, sin(w0) / (2Q) is sin(w0) itself.
        const double alpha = std::sin (w0);
        const double cosW0 = std::cos (w0);

        // b0 + b1 + b2 is 0, so the high pass has no gain at DC.
        const double b0 = (1.0 + cosW0) / 2.0;
        const double b1 = -(1.0 + cosW0);
        const double b2 = (1.0 + cosW0) / 2.0;
        const double a0 = 1.0 + alpha;
        const double a1 = -2.0 * cosW0;
        const double a2 = 1.0 - alpha;

        highPass.b0 = b0 / a0;
        highPass.b1 = b1 / a0;
        highPass.b2 = b2 / a0;
        highPass.a1 = a1 / a0;
        highPass.a2 = a2 / a0;
    }

    // Clearing the state keeps values filtered under the old coefficients out of the new ones.
    reset();
}

void KWeightingFilter::reset() noexcept
{
    shelf.z1 = shelf.z2 = 0.0;
    highPass.z1 = highPass.z2 = 0.0;
}

// The block loops work on copies of the filters, which the compiler keeps in registers.
OLVEX_VECTOR_CLONES
double KWeightingFilter::filterSumOfSquares (const double* x, int n) noexcept
{
    auto f = *this;
    double sum = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double y = f.processSample (x[i]);
        sum += y * y;
    }

    *this = f;
    return sum;
}

OLVEX_VECTOR_CLONES
double KWeightingFilter::filterSumOfSquares (KWeightingFilter& a, const double* xa,
                                             KWeightingFilter& b, const double* xb, int n) noexcept
{
    // The two recursions are independent, so one loop lets them overlap; their sums stay apart
    // until the end.
    auto fa = a, fb = b;
    double sumA = 0.0, sumB = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double ya = fa.processSample (xa[i]);
        const double yb = fb.processSample (xb[i]);
        sumA += ya * ya;
        sumB += yb * yb;
    }

    a = fa;
    b = fb;
    return sumA + sumB;
}

OLVEX_VECTOR_CLONES
void KWeightingFilter::filterSquaresInto (const double* x, double* squares, int n, bool first) noexcept
{
    auto f = *this;

    // first decides between starting the array and adding to it: a call with true, then one with
    // false, leaves squares[i] = ya^2 + yb^2.
    if (first)
    {
        for (int i = 0; i < n; ++i)
        {
            const double y = f.processSample (x[i]);
            squares[i] = y * y;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const double y = f.processSample (x[i]);
            squares[i] += y * y;
        }
    }

    *this = f;
}

OLVEX_VECTOR_CLONES
void KWeightingFilter::filterSquaresInto (KWeightingFilter& a, const double* xa, KWeightingFilter& b, const double* xb,
                                          double* squares, int n, bool first) noexcept
{
    auto fa = a, fb = b;

    for (int i = 0; i < n; ++i)
    {
        const double ya = fa.processSample (xa[i]);
        const double yb = fb.processSample (xb[i]);
        // Grouped as the previous value, then a, then b, which rounds the same as a call for a
        // with first followed by one for b without.
        squares[i] = ((first ? 0.0 : squares[i]) + ya * ya) + yb * yb;
    }

    a = fa;
    b = fb;
}
