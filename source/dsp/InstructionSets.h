#pragma once

/** How the plug-in runs its hot loops on the widest instruction set the CPU has, while the binary
    it ships stays baseline x86-64. There are three mechanisms; each has one job.

    1. Per-CPU clones: OLVEX_VECTOR_CLONES. Marks a function whose plain loops the compiler
       vectorises (or whose recursions gain from fused multiply-adds). The compiler builds it for
       x86-64-v4 (AVX-512), x86-64-v3 (AVX2 with FMA) and the baseline, and the loader picks the
       best the CPU has, once, before main. Used for the gain, clipper, grip-target, sky-reference,
       K-weighting and input-level loops. The FMA variants round a little differently from the
       baseline (a few units in the last place), far inside the engine's 1e-12 agreement with its
       plain form. Which clone runs cannot be chosen at run time, so the tests build those files
       again as a whole for one level at a time (OLVEX_SINGLE_INSTRUCTION_SET with -march, see
       cmake/Tests.cmake) and compare each build against the plain references.

    2. Hand-made forms: OLVEX_X86_DISPATCH. Where the code is written on explicit vectors and
       tuned per width (the oversampler's filter loops, the grip and follower runs), each form is a
       function built with a target attribute, and a list of the forms this CPU runs (asked with
       cpuRunsAvx512() / cpuRunsAvx2()) picks the widest in prepare(). Tests and benchmarks run
       every form in the list. Every helper that takes or returns a wide vector is forced inline
       (OLVEX_ALWAYS_INLINE in SimdVector.h): built out of line in an unoptimised build, it would
       be compiled for the baseline and pass 64-byte vectors in a different way from its AVX-512
       caller.

    3. Register pinning: SimdVector::broadcastFrom and keepInRegister use GCC inline asm to keep a
       broadcast or a load in a register. Only under GCC (clang checks the operands against the
       baseline target); elsewhere they fall back to plain code with the same result.

    Under ThreadSanitizer (OLVEX_THREAD_SANITIZER) and where the toolchain or object format has no
    ifunc, the clones and the hand-made wide forms are left out and only the baseline is built.
    OLVEX_SINGLE_INSTRUCTION_SET also leaves out the clones, so that -march alone decides. */
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OLVEX_THREAD_SANITIZER 1   // clang's spelling; ThreadSanitizer cannot load ifunc clones
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define OLVEX_THREAD_SANITIZER 1
#endif

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) \
    && ! defined(OLVEX_THREAD_SANITIZER) && ! defined(OLVEX_SINGLE_INSTRUCTION_SET)
#define OLVEX_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define OLVEX_VECTOR_CLONES
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(OLVEX_THREAD_SANITIZER)
#define OLVEX_X86_DISPATCH 1
#include <immintrin.h>

namespace SimdVector
{
/** Whether this CPU runs the AVX-512 (with FMA) forms, or the AVX2 with FMA ones. */
inline bool cpuRunsAvx512() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("fma");
}

inline bool cpuRunsAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
}
#else
#define OLVEX_X86_DISPATCH 0
#endif
