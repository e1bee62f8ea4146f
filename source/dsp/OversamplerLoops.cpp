#include "OversamplerLoops.h"
#include "InstructionSets.h"
#include "SimdVector.h"

#include <algorithm>
#include <cstring>

// GCC reports (-Wpsabi) each function that takes or returns a vector wider than the baseline
// passes in registers. Every such function of this file is forced inline, so no call crosses an
// ABI. (Pushing and popping would not do: GCC reports the templates' uses at the end of the file.)
#pragma GCC diagnostic ignored "-Wpsabi"

// The FIR loops are the hottest code of the plug-in. Each has a generic form (any chunk length,
// the compiler vectorises it as it can) and a register-blocked form on explicit vectors of 8
// doubles, built once per instruction set and picked in prepare() for the CPU at hand.

namespace
{
// Outputs computed per pass over the taps by the generic form. The accumulators of one chunk
// stay in L1 (or in registers) while every tap streams over a contiguous run of the input.
constexpr int chunkSize = 32;

/** count outputs pairs of one 2x upsampling chunk: y[2m] = sum over k <= past of 2 h[2k] x[m - k],
    y[2m + 1] = sum over k < past of 2 h[2k + 1] x[m - k]. Inlined into each vector variant. */
OLVEX_ALWAYS_INLINE void upsampleChunk (const double* line, int past, int start, int count,
                                        const double* evenTaps, const double* oddTaps, double* y) noexcept
{
    double even[chunkSize] = {};
    double odd[chunkSize] = {};

    for (int k = 0; k < past; ++k)
    {
        const double ce = evenTaps[k];
        const double co = oddTaps[k];
        const double* x = line + past + start - k;

        for (int i = 0; i < count; ++i)
        {
            even[i] += ce * x[i];
            odd[i] += co * x[i];
        }
    }

    const double ce = evenTaps[past];
    const double* x = line + start;

    for (int i = 0; i < count; ++i)
        even[i] += ce * x[i];

    for (int i = 0; i < count; ++i)
    {
        y[2 * i] = even[i];
        y[2 * i + 1] = odd[i];
    }
}

/** count outputs of one 2x downsampling chunk: z[j] = sum over k < N of h[k] u[2j + 1 - k], with
    the even taps reading the odd half of u and the odd taps the even half. */
OLVEX_ALWAYS_INLINE void downsampleChunk (const double* lineEven, const double* lineOdd, int past, int start,
                                          int count, const double* taps, double* z) noexcept
{
    double acc[chunkSize] = {};

    for (int q = 0; q < past; ++q)
    {
        const double cEven = taps[2 * q];   // meets u[2(j - q) + 1]
        const double cOdd = taps[2 * q + 1];   // meets u[2(j - q)]
        const double* xOdd = lineOdd + past + start - q;
        const double* xEven = lineEven + past + start - q;

        for (int i = 0; i < count; ++i)
        {
            acc[i] += cEven * xOdd[i];
            acc[i] += cOdd * xEven[i];
        }
    }

    const double cLast = taps[2 * past];
    const double* xOdd = lineOdd + start;

    for (int i = 0; i < count; ++i)
        acc[i] += cLast * xOdd[i];

    std::copy (acc, acc + count, z);
}

#if OLVEX_VECTOR_EXTENSIONS
using namespace SimdVector;

/** y[2i] = even[i], y[2i + 1] = odd[i] for the lanes of one vector pair. */
template <typename Vec>
OLVEX_ALWAYS_INLINE void storeInterleaved (double* y, const Vec& even, const Vec& odd) noexcept
{
    constexpr int lanes = lanesOf<Vec>;
    if constexpr (lanes == 8)
    {
        store<Vec> (y, OLVEX_SHUFFLE (even, odd, Mask8, 0, 8, 1, 9, 2, 10, 3, 11));
        store<Vec> (y + 8, OLVEX_SHUFFLE (even, odd, Mask8, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    else if constexpr (lanes == 4)
    {
        store<Vec> (y, OLVEX_SHUFFLE (even, odd, Mask4, 0, 4, 1, 5));
        store<Vec> (y + 4, OLVEX_SHUFFLE (even, odd, Mask4, 2, 6, 3, 7));
    }
    else
    {
        store<Vec> (y, OLVEX_SHUFFLE (even, odd, Mask2, 0, 2));
        store<Vec> (y + 2, OLVEX_SHUFFLE (even, odd, Mask2, 1, 3));
    }
}

/** even[j] = u[2j], odd[j] = u[2j + 1] for n values of each. */
template <typename Vec>
OLVEX_ALWAYS_INLINE void deinterleave (const double* u, double* even, double* odd, int n) noexcept
{
    constexpr int lanes = lanesOf<Vec>;
    int j = 0;

    for (; j + lanes <= n; j += lanes)
    {
        const Vec a = load<Vec> (u + 2 * j);
        const Vec b = load<Vec> (u + 2 * j + lanes);

        if constexpr (lanes == 8)
        {
            store<Vec> (even + j, OLVEX_SHUFFLE (a, b, Mask8, 0, 2, 4, 6, 8, 10, 12, 14));
            store<Vec> (odd + j, OLVEX_SHUFFLE (a, b, Mask8, 1, 3, 5, 7, 9, 11, 13, 15));
        }
        else if constexpr (lanes == 4)
        {
            store<Vec> (even + j, OLVEX_SHUFFLE (a, b, Mask4, 0, 2, 4, 6));
            store<Vec> (odd + j, OLVEX_SHUFFLE (a, b, Mask4, 1, 3, 5, 7));
        }
        else
        {
            store<Vec> (even + j, OLVEX_SHUFFLE (a, b, Mask2, 0, 2));
            store<Vec> (odd + j, OLVEX_SHUFFLE (a, b, Mask2, 1, 3));
        }
    }

    for (; j < n; ++j)
    {
        even[j] = u[2 * j];
        odd[j] = u[2 * j + 1];
    }
}

// The blocked forms below hold V vectors of sums in registers and walk the taps as
// k = lanes * g + r. For one r, the input vector at offset lanes * m - r feeds output vector
// v = m + g for every group g, so each (mostly unaligned) load serves up to G taps: the
// loops run on the multiply-add units rather than on loads that straddle cache lines.

/** The upsampling chunk: V vectors of even and V of odd outputs, past = G * lanes. */
template <typename Vec, int V, int G>
OLVEX_ALWAYS_INLINE void upsampleBlocked (const double* line, int start, const double* evenTaps,
                                          const double* oddTaps, double* y) noexcept
{
    constexpr int lanes = lanesOf<Vec>;
    constexpr int past = G * lanes;
    Vec even[V], odd[V];
    for (int v = 0; v < V; ++v)
        even[v] = odd[v] = Vec {};

    for (int r = 0; r < lanes; ++r)
    {
        Vec ce[G], co[G];
        for (int g = 0; g < G; ++g)
        {
            ce[g] = broadcastFrom<Vec> (evenTaps + lanes * g + r);
            co[g] = broadcastFrom<Vec> (oddTaps + lanes * g + r);
        }

        const double* base = line + past + start - r;

#pragma GCC unroll 16
        for (int m = 1 - G; m < V; ++m)
        {
            Vec x = load<Vec> (base + lanes * m);
            keepInRegister (x);

#pragma GCC unroll 16
            for (int g = 0; g < G; ++g)
            {
                const int v = m + g;
                if (v >= 0 && v < V)
                {
                    even[v] += ce[g] * x;
                    odd[v] += co[g] * x;
                }
            }
        }
    }

    const Vec cLast = broadcastFrom<Vec> (evenTaps + past);
    for (int v = 0; v < V; ++v)
        even[v] += cLast * load<Vec> (line + start + lanes * v);

    for (int v = 0; v < V; ++v)
        storeInterleaved (y + 2 * lanes * v, even[v], odd[v]);
}

/** The downsampling chunk: V vectors of outputs, past = G * lanes. */
template <typename Vec, int V, int G>
OLVEX_ALWAYS_INLINE void downsampleBlocked (const double* lineEven, const double* lineOdd, int start,
                                            const double* taps, double* z) noexcept
{
    constexpr int lanes = lanesOf<Vec>;
    constexpr int past = G * lanes;
    Vec acc[V];
    for (int v = 0; v < V; ++v)
        acc[v] = Vec {};

    for (int r = 0; r < lanes; ++r)
    {
        Vec cEven[G], cOdd[G];   // h[2q] meets the odd line, h[2q + 1] the even one
        for (int g = 0; g < G; ++g)
        {
            cEven[g] = broadcastFrom<Vec> (taps + 2 * (lanes * g + r));
            cOdd[g] = broadcastFrom<Vec> (taps + 2 * (lanes * g + r) + 1);
        }

        const double* baseOdd = lineOdd + past + start - r;
        const double* baseEven = lineEven + past + start - r;

#pragma GCC unroll 16
        for (int m = 1 - G; m < V; ++m)
        {
            Vec xOdd = load<Vec> (baseOdd + lanes * m);
            Vec xEven = load<Vec> (baseEven + lanes * m);
            keepInRegister (xOdd);
            keepInRegister (xEven);

#pragma GCC unroll 16
            for (int g = 0; g < G; ++g)
            {
                const int v = m + g;
                if (v >= 0 && v < V)
                {
                    acc[v] += cEven[g] * xOdd;
                    acc[v] += cOdd[g] * xEven;
                }
            }
        }
    }

    const Vec cLast = broadcastFrom<Vec> (taps + 2 * past);
    for (int v = 0; v < V; ++v)
        store<Vec> (z + lanes * v, acc[v] + cLast * load<Vec> (lineOdd + start + lanes * v));
}

template <typename Vec, int V, int G>
OLVEX_ALWAYS_INLINE void upsampleBlocks (const double* line, int past, int n, const double* evenTaps,
                                         const double* oddTaps, double* out) noexcept
{
    int start = 0;

    if constexpr (V > 0)
    {
        constexpr int width = V * lanesOf<Vec>;
        for (; start + width <= n; start += width)
            upsampleBlocked<Vec, V, G> (line, start, evenTaps, oddTaps, out + 2 * start);
    }

    for (; start < n; start += chunkSize)
        upsampleChunk (line, past, start, std::min (chunkSize, n - start), evenTaps, oddTaps, out + 2 * start);
}

template <typename Vec, int V, int G>
OLVEX_ALWAYS_INLINE void downsampleBlocks (const double* lineEven, const double* lineOdd, int past, int n,
                                           const double* taps, double* out) noexcept
{
    int start = 0;

    if constexpr (V > 0)
    {
        // Wide chunks first; what is left goes in single vectors, then the generic form.
        constexpr int width = V * lanesOf<Vec>;
        for (; start + width <= n; start += width)
            downsampleBlocked<Vec, V, G> (lineEven, lineOdd, start, taps, out + start);

        for (; start + lanesOf<Vec> <= n; start += lanesOf<Vec>)
            downsampleBlocked<Vec, 1, G> (lineEven, lineOdd, start, taps, out + start);
    }

    for (; start < n; start += chunkSize)
        downsampleChunk (lineEven, lineOdd, past, start, std::min (chunkSize, n - start), taps, out + start);
}

/** How many whole vectors a stage's past spans (32, 24 and 16 samples here), 0 if not whole. */
template <typename Vec>
constexpr int groupsOf (int past) noexcept
{
    return past % lanesOf<Vec> == 0 ? past / lanesOf<Vec> : 0;
}

template <typename Vec, int V>
OLVEX_ALWAYS_INLINE void upsampleRun (const double* line, int past, int n, const double* evenTaps,
                                      const double* oddTaps, double* out) noexcept
{
    switch (groupsOf<Vec> (past))
    {
        case 2: upsampleBlocks<Vec, V, 2> (line, past, n, evenTaps, oddTaps, out); break;
        case 3: upsampleBlocks<Vec, V, 3> (line, past, n, evenTaps, oddTaps, out); break;
        case 4: upsampleBlocks<Vec, V, 4> (line, past, n, evenTaps, oddTaps, out); break;
        case 6: upsampleBlocks<Vec, V, 6> (line, past, n, evenTaps, oddTaps, out); break;
        case 8: upsampleBlocks<Vec, V, 8> (line, past, n, evenTaps, oddTaps, out); break;
        case 12: upsampleBlocks<Vec, V, 12> (line, past, n, evenTaps, oddTaps, out); break;
        case 16: upsampleBlocks<Vec, V, 16> (line, past, n, evenTaps, oddTaps, out); break;
        default: upsampleBlocks<Vec, 0, 1> (line, past, n, evenTaps, oddTaps, out); break;
    }
}

template <typename Vec, int V>
OLVEX_ALWAYS_INLINE void downsampleRun (const double* in, double* lineEven, double* lineOdd, int past, int n,
                                        const double* taps, double* out) noexcept
{
    deinterleave<Vec> (in, lineEven + past, lineOdd + past, n);

    switch (groupsOf<Vec> (past))
    {
        case 2: downsampleBlocks<Vec, V, 2> (lineEven, lineOdd, past, n, taps, out); break;
        case 3: downsampleBlocks<Vec, V, 3> (lineEven, lineOdd, past, n, taps, out); break;
        case 4: downsampleBlocks<Vec, V, 4> (lineEven, lineOdd, past, n, taps, out); break;
        case 6: downsampleBlocks<Vec, V, 6> (lineEven, lineOdd, past, n, taps, out); break;
        case 8: downsampleBlocks<Vec, V, 8> (lineEven, lineOdd, past, n, taps, out); break;
        case 12: downsampleBlocks<Vec, V, 12> (lineEven, lineOdd, past, n, taps, out); break;
        case 16: downsampleBlocks<Vec, V, 16> (lineEven, lineOdd, past, n, taps, out); break;
        default: downsampleBlocks<Vec, 0, 1> (lineEven, lineOdd, past, n, taps, out); break;
    }
}

// Per instruction set: the widest vectors, with as many vectors of sums as the registers hold
// beside the taps and the input (AVX-512 has 32 registers, AVX2 16).
#if OLVEX_X86_DISPATCH
__attribute__ ((target ("avx2,fma"))) void upsampleAvx2 (const double* line, int past, int n, const double* e, const double* o, double* out) noexcept
{
    upsampleRun<Vec4, 2> (line, past, n, e, o, out);
}

__attribute__ ((target ("avx2,fma"))) void downsampleAvx2 (const double* in, double* le, double* lo, int past, int n, const double* taps, double* out) noexcept
{
    downsampleRun<Vec4, 4> (in, le, lo, past, n, taps, out);
}

__attribute__ ((target ("avx512f,fma"))) void upsampleAvx512 (const double* line, int past, int n, const double* e, const double* o, double* out) noexcept
{
    upsampleRun<Vec8, 8> (line, past, n, e, o, out);
}

__attribute__ ((target ("avx512f,fma"))) void downsampleAvx512 (const double* in, double* le, double* lo, int past, int n, const double* taps, double* out) noexcept
{
    downsampleRun<Vec8, 8> (in, le, lo, past, n, taps, out);
}
#endif
#endif

// The baseline: the generic chunks, vectorised as far as the compiler can.
void upsampleBaseline (const double* line, int past, int n, const double* e, const double* o, double* out) noexcept
{
    for (int start = 0; start < n; start += chunkSize)
        upsampleChunk (line, past, start, std::min (chunkSize, n - start), e, o, out + 2 * start);
}

void downsampleBaseline (const double* in, double* le, double* lo, int past, int n, const double* taps, double* out) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        le[past + j] = in[2 * j];
        lo[past + j] = in[2 * j + 1];
    }

    for (int start = 0; start < n; start += chunkSize)
        downsampleChunk (le, lo, past, start, std::min (chunkSize, n - start), taps, out + start);
}
}

std::vector<OversamplerLoops::Form> OversamplerLoops::formsForThisCpu()
{
    std::vector<Form> sets;

#if OLVEX_X86_DISPATCH
    if (SimdVector::cpuRunsAvx512())
        sets.push_back ({ "avx512", upsampleAvx512, downsampleAvx512 });

    if (SimdVector::cpuRunsAvx2())
        sets.push_back ({ "avx2", upsampleAvx2, downsampleAvx2 });
#endif

    sets.push_back ({ "baseline", upsampleBaseline, downsampleBaseline });
    return sets;
}
