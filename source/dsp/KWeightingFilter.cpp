#include "KWeightingFilter.h"
#include "SimdVector.h"
#include "InstructionSets.h"

#include <cassert>
#include <cmath>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

void KWeightingFilter::prepare (double sampleRate)
{
    assert (sampleRate > 0.0);

    {
        // High shelf, +4 dB above about 1.7 kHz (corner 1681.97 Hz, Q 0.7071).
        const double w0 = 10568.129191116848 / sampleRate;
        const double A = 1.2589254117941673;
        const double twoSqrtA = 2.244036908603927;
        const double alpha = std::sin (w0) / 1.4142;
        const double cosW0 = std::cos (w0);

        const double b0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + twoSqrtA * alpha);
        const double b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0);
        const double b2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtA * alpha);
        const double a0 = (A + 1.0) - (A - 1.0) * cosW0 + twoSqrtA * alpha;
        const double a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0);
        const double a2 = (A + 1.0) - (A - 1.0) * cosW0 - twoSqrtA * alpha;

        shelf.b0 = b0 / a0;
        shelf.b1 = b1 / a0;
        shelf.b2 = b2 / a0;
        shelf.a1 = a1 / a0;
        shelf.a2 = a2 / a0;
    }

    {
        // High pass at 38.13 Hz, Q 0.5.
        const double w0 = 239.57785576275765 / sampleRate;
        const double alpha = std::sin (w0);
        const double cosW0 = std::cos (w0);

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

    prepareBlockForm();
    reset();
}

void KWeightingFilter::getState (double* s) const noexcept
{
    s[0] = shelf.z1;
    s[1] = shelf.z2;
    s[2] = highPass.z1;
    s[3] = highPass.z2;
}

void KWeightingFilter::setState (const double* s) noexcept
{
    shelf.z1 = s[0];
    shelf.z2 = s[1];
    highPass.z1 = s[2];
    highPass.z2 = s[3];
}

void KWeightingFilter::prepareBlockForm() noexcept
{
    // Each column is the per-sample recursion's answer to one unit state or one unit input.
    auto run = [this] (const double* state, int impulseAt, double* outputs, double* finalState)
    {
        KWeightingFilter f = *this;
        f.setState (state);

        for (int i = 0; i < blockLength; ++i)
            outputs[i] = f.processSample (i == impulseAt ? 1.0 : 0.0);

        f.getState (finalState);
    };

    for (int k = 0; k < numStates; ++k)
    {
        double unit[numStates] {};
        unit[k] = 1.0;
        double next[numStates];
        run (unit, -1, fromState[k], next);

        for (int j = 0; j < numStates; ++j)
            stateFromState[k][j] = next[j];
    }

    for (int m = 0; m < blockLength; ++m)
    {
        const double zero[numStates] {};
        run (zero, m, fromInput[m], stateFromInput[m]);
    }
}

void KWeightingFilter::reset() noexcept
{
    shelf.z1 = shelf.z2 = 0.0;
    highPass.z1 = highPass.z2 = 0.0;
}

// The sums of squares (the meters') take whole runs of 8 in the block form and the rest sample
// by sample, both on the same four states. The squares per sample (the sky reference's) stay
// with the per-sample recursion, two channels at a time so their recursions overlap, and are
// built without fused multiply-adds: rounded exactly like processSample everywhere, since this
// filter lets any rounding difference drift to some 1e-12.
#if OLVEX_VECTOR_EXTENSIONS
using namespace SimdVector;
#endif

#if OLVEX_VECTOR_EXTENSIONS
/** The block form's matrices in registers, and the step that filters 8 samples. */
struct KWeightingFilter::BlockStepper
{
    SimdVector::Vec8 c[numStates], d[blockLength];
    SimdVector::Vec4 a[numStates], b[blockLength];

    explicit BlockStepper (const KWeightingFilter& f) noexcept
    {
        using namespace SimdVector;
        for (int k = 0; k < numStates; ++k)
        {
            c[k] = load<Vec8> (f.fromState[k]);
            a[k] = load<Vec4> (f.stateFromState[k]);
        }
        for (int m = 0; m < blockLength; ++m)
        {
            d[m] = load<Vec8> (f.fromInput[m]);
            b[m] = load<Vec4> (f.stateFromInput[m]);
        }
    }

    /** y = C s + D x, s = A s + B x for the 8 inputs at x. */
    OLVEX_ALWAYS_INLINE SimdVector::Vec8 step (SimdVector::Vec4& s, const double* x) const noexcept
    {
        using namespace SimdVector;
        Vec8 yInput = d[0] * x[0];
        Vec4 sInput = b[0] * x[0];
        for (int m = 1; m < blockLength; ++m)
        {
            yInput += d[m] * x[m];
            sInput += b[m] * x[m];
        }

        // The part that waits on the states, in two halves so the chain stays short.
        const Vec8 y = yInput + (c[0] * s[0] + c[1] * s[1]) + (c[2] * s[2] + c[3] * s[3]);
        s = sInput + (a[0] * s[0] + a[1] * s[1]) + (a[2] * s[2] + a[3] * s[3]);
        return y;
    }
};
#endif

OLVEX_VECTOR_CLONES
double KWeightingFilter::filterSumOfSquares (const double* x, int n) noexcept
{
    double sum = 0.0;
    int i = 0;

#if OLVEX_VECTOR_EXTENSIONS
    if (n >= blockLength)
    {
        const BlockStepper stepper (*this);
        double state[numStates];
        getState (state);
        Vec4 s = load<Vec4> (state);
        Vec8 squares {};

        for (; i + blockLength <= n; i += blockLength)
        {
            const Vec8 y = stepper.step (s, x + i);
            squares += y * y;
        }

        store<Vec4> (state, s);
        setState (state);
        for (int k = 0; k < blockLength; ++k)
            sum += squares[k];
    }
#endif

    auto f = *this;
    for (; i < n; ++i)
    {
        const double y = f.processSample (x[i]);
        sum += y * y;
    }

    shelf = f.shelf;
    highPass = f.highPass;
    return sum;
}

OLVEX_VECTOR_CLONES
double KWeightingFilter::filterSumOfSquares (KWeightingFilter& a, const double* xa,
                                             KWeightingFilter& b, const double* xb, int n) noexcept
{
#if OLVEX_VECTOR_EXTENSIONS
    // Filters prepared alike share one set of block matrices; their two recursions overlap.
    const bool alike = a.shelf.b0 == b.shelf.b0 && a.shelf.a1 == b.shelf.a1 && a.highPass.a1 == b.highPass.a1
                       && a.highPass.a2 == b.highPass.a2;

    if (alike && n >= blockLength)
    {
        const BlockStepper stepper (a);
        double stateA[numStates], stateB[numStates];
        a.getState (stateA);
        b.getState (stateB);
        Vec4 sa = load<Vec4> (stateA), sb = load<Vec4> (stateB);
        Vec8 squaresA {}, squaresB {};
        const int whole = n - n % blockLength;

        for (int i = 0; i < whole; i += blockLength)
        {
            const Vec8 ya = stepper.step (sa, xa + i);
            const Vec8 yb = stepper.step (sb, xb + i);
            squaresA += ya * ya;
            squaresB += yb * yb;
        }

        store<Vec4> (stateA, sa);
        store<Vec4> (stateB, sb);
        a.setState (stateA);
        b.setState (stateB);

        double sum = 0.0;
        for (int k = 0; k < blockLength; ++k)
            sum += squaresA[k] + squaresB[k];

        // What is left, sample by sample.
        return sum + a.filterSumOfSquares (xa + whole, n - whole) + b.filterSumOfSquares (xb + whole, n - whole);
    }
#endif

    return a.filterSumOfSquares (xa, n) + b.filterSumOfSquares (xb, n);
}

void KWeightingFilter::filterSquaresInto (const double* x, double* squares, int n, bool first) noexcept
{
    auto f = *this;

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

void KWeightingFilter::filterSquaresInto (KWeightingFilter& a, const double* xa, KWeightingFilter& b, const double* xb,
                                          double* squares, int n, bool first) noexcept
{
    auto fa = a, fb = b;

    for (int i = 0; i < n; ++i)
    {
        const double ya = fa.processSample (xa[i]);
        const double yb = fb.processSample (xb[i]);
        squares[i] = ((first ? 0.0 : squares[i]) + ya * ya) + yb * yb;
    }

    a = fa;
    b = fb;
}
