#pragma once

/** Marks a function whose loops the compiler vectorises to be built three times, for baseline
    x86-64, AVX2/FMA and AVX-512, with the best one the CPU supports picked at load time. The
    shipped binary stays baseline x86-64. Where the toolchain or platform has no such dispatch
    the mark is empty and the baseline build serves. */
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__)
 #define OLVEX_VECTOR_CLONES __attribute__ ((target_clones ("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
 #define OLVEX_VECTOR_CLONES
#endif
