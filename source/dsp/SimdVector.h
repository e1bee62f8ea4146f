#pragma once

#include <cstring>

#include "InstructionSets.h"

/** Small fixed-width vectors of doubles (and one of floats) on the compilers' vector extensions, for the loops that
    are written with explicit vectors (the oversampler's filters, the recursions' fast runs).
    OLVEX_VECTOR_EXTENSIONS is 0 where the compiler has no such types; callers then keep their
    plain loops. */
#if defined(__GNUC__) || defined(__clang__)
#define OLVEX_VECTOR_EXTENSIONS 1
#define OLVEX_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define OLVEX_INLINE_LAMBDA __attribute__ ((always_inline))
#else
#define OLVEX_VECTOR_EXTENSIONS 0
#define OLVEX_ALWAYS_INLINE inline
#define OLVEX_INLINE_LAMBDA
#endif

#if OLVEX_VECTOR_EXTENSIONS
// Every helper here is forced inline, so no call crosses an ABI (see -Wpsabi).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace SimdVector
{
// Vectors of 8, 4 or 2 doubles: one AVX-512, AVX or SSE register each (or several narrower
// ones where the instruction set is narrower).
typedef double Vec8 __attribute__ ((vector_size (64)));
typedef double Vec4 __attribute__ ((vector_size (32)));
typedef double Vec2 __attribute__ ((vector_size (16)));
typedef float Vec16f __attribute__ ((vector_size (64)));   // 16 floats: one AVX-512 register
typedef long long Mask8 __attribute__ ((vector_size (64)));
typedef long long Mask4 __attribute__ ((vector_size (32)));
typedef long long Mask2 __attribute__ ((vector_size (16)));

template <typename Vec>
constexpr int lanesOf = (int) (sizeof (Vec) / sizeof (Vec {}[0]));

template <typename Vec, typename T>
OLVEX_ALWAYS_INLINE Vec load (const T* p) noexcept
{
    Vec v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
template <typename Vec>
OLVEX_ALWAYS_INLINE void store (double* p, const Vec& v) noexcept { std::memcpy (p, &v, sizeof (v)); }
template <typename Vec>
OLVEX_ALWAYS_INLINE Vec splat (double c) noexcept { return Vec {} + c; }

/** c in every lane, loaded straight from memory into a register: a broadcast from memory
    takes only a load port, where building it from a scalar register also takes one of the
    ports the multiply-adds need. The register form also keeps the compiler from folding the
    broadcast into every use. */
template <typename Vec>
OLVEX_ALWAYS_INLINE Vec broadcastFrom (const double* c) noexcept
{
#if defined(__x86_64__) && ! defined(__clang__)   // clang checks the operand against the baseline target
    Vec v;
    if constexpr (sizeof (Vec) == 64)
    {
        asm("vbroadcastsd %1, %0"
            : "=v"(v)
            : "m"(*c));
        return v;
    }
    else if constexpr (sizeof (Vec) == 32)
    {
        asm("vbroadcastsd %1, %0"
            : "=x"(v)
            : "m"(*c));
        return v;
    }
#endif
    return splat<Vec> (*c);
}

/** Stops the compiler from folding a load into each arithmetic use of it: unaligned wide
    loads mostly straddle two cache lines, so loading twice costs more than it looks. */
template <typename Vec>
OLVEX_ALWAYS_INLINE void keepInRegister (Vec& v) noexcept
{
#if defined(__x86_64__) && ! defined(__clang__)
    if constexpr (sizeof (Vec) == 64)
        asm(""
            : "+v"(v));
    else
        asm(""
            : "+x"(v));
#else
    (void) v;
#endif
}
}

#if defined(__clang__)
#define OLVEX_SHUFFLE(a, b, Mask, ...) __builtin_shufflevector (a, b, __VA_ARGS__)
#else
#define OLVEX_SHUFFLE(a, b, Mask, ...) __builtin_shuffle (a, b, SimdVector::Mask { __VA_ARGS__ })
#endif

namespace SimdVector
{
// Vectors go in by reference: a wide vector passed by value in a per-CPU clone built for the
// baseline would make GCC note an ABI difference, although every helper here is inlined.
OLVEX_ALWAYS_INLINE Vec8 abs (const Vec8& x) noexcept { return x < 0.0 ? -x : x; }
OLVEX_ALWAYS_INLINE Vec8 max (const Vec8& a, const Vec8& b) noexcept { return a > b ? a : b; }
OLVEX_ALWAYS_INLINE Vec16f abs (const Vec16f& x) noexcept { return x < 0.0f ? -x : x; }
OLVEX_ALWAYS_INLINE Vec16f max (const Vec16f& a, const Vec16f& b) noexcept { return a > b ? a : b; }

/** The largest lane, by three shuffles. */
OLVEX_ALWAYS_INLINE double largestLane (const Vec8& lanes) noexcept
{
    Vec8 v = max (lanes, OLVEX_SHUFFLE (lanes, lanes, Mask8, 4, 5, 6, 7, 0, 1, 2, 3));
    v = max (v, OLVEX_SHUFFLE (v, v, Mask8, 2, 3, 0, 1, 6, 7, 4, 5));
    v = max (v, OLVEX_SHUFFLE (v, v, Mask8, 1, 0, 3, 2, 5, 4, 7, 6));
    return v[0];
}

/** The largest lane of 16 floats. */
OLVEX_ALWAYS_INLINE float largestLane (const Vec16f& lanes) noexcept
{
    float largest = lanes[0];
    for (int l = 1; l < 16; ++l)
        largest = lanes[l] > largest ? lanes[l] : largest;
    return largest;
}

/** True when any lane of a comparison of two Vec8s holds: an OR across the lanes by three
    shuffles, with no branch per lane. */
template <typename Comparison>
OLVEX_ALWAYS_INLINE bool anyLane (const Comparison& lanes) noexcept
{
    Mask8 m = (Mask8) lanes;
    m |= OLVEX_SHUFFLE (m, m, Mask8, 4, 5, 6, 7, 0, 1, 2, 3);
    m |= OLVEX_SHUFFLE (m, m, Mask8, 2, 3, 0, 1, 6, 7, 4, 5);
    m |= OLVEX_SHUFFLE (m, m, Mask8, 1, 0, 3, 2, 5, 4, 7, 6);
    return m[0] != 0;
}
}
#pragma GCC diagnostic pop
#endif
