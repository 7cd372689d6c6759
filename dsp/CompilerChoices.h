#pragma once

// Build-wide choices the signal path's sources share.

// Sanitizer builds: AddressSanitizer or ThreadSanitizer, as GCC and clang
// announce them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TRELVANE_SANITIZED_BUILD 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TRELVANE_SANITIZED_BUILD 1
 #endif
#endif

// TRELVANE_TARGETS builds a function for AVX-512, AVX2 and the baseline, the
// loader choosing the widest the processor has (an indirect function). Only
// GCC on x86-64 ELF systems has that; a sanitizer's runtime is not ready when
// the loader chooses, so sanitizer builds keep the baseline. Such functions
// must give the same bits in every version: no fused multiply-adds (the build
// forbids contraction) and one IEEE-754 operation per lane.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && ! defined(TRELVANE_NO_TARGET_CLONES) \
    && ! defined(TRELVANE_SANITIZED_BUILD)
 #define TRELVANE_TARGETS __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define TRELVANE_TARGETS
#endif
