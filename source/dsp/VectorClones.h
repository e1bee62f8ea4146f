#pragma once

/** Marks a function whose loops the compiler vectorises (or whose recursions gain from fused
    multiply-adds) to be built for the x86-64-v4 (AVX-512) and x86-64-v3 (AVX2, FMA) levels as well
    as the baseline, with the loader picking the best the CPU has; the shipped binary stays
    baseline x86-64. The variants with FMA round a little differently from the baseline (a few
    units in the last place), far inside the engine's 1e-12 agreement with its plain form. Where
    the toolchain or the object format has no such dispatch the mark is empty. */
#if defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define OLVEX_THREAD_SANITIZER 1   // clang's spelling; ThreadSanitizer cannot load ifunc clones
 #endif
#endif
#if defined (__SANITIZE_THREAD__)
 #define OLVEX_THREAD_SANITIZER 1
#endif

#if defined (__x86_64__) && defined (__ELF__) && (defined (__GNUC__) || defined (__clang__)) && ! defined (OLVEX_THREAD_SANITIZER)
 #define OLVEX_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
 #define OLVEX_VECTOR_CLONES
#endif
