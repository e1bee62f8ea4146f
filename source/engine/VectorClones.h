#pragma once

/** Marks a function whose loops the compiler vectorises to be built for AVX-512, AVX2 and the
    baseline, with the loader picking the best the CPU has; the shipped binary stays baseline
    x86-64. FMA stays off in every variant and the marked loops are element-wise, so each
    variant rounds exactly as the baseline does and results never depend on the machine. Where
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
 #define OLVEX_VECTOR_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define OLVEX_VECTOR_CLONES
#endif
