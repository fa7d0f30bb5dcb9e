// Which implementation the vectorized text and byte routines use on this processor: chosen
// once, from the feature cache, on the first call of any of them.
//
// Every routine (UTF-8 validation, lossy decoding, character counting, byte search, the Debug
// escape scan) switches on the same level at its entry, never inside its loop. SSE2 is part of
// x86-64, so `Scalar` is only chosen when the cache has been made to say SSE2 is absent, which
// is how tests reach the plain word-at-a-time paths through the public entry points.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/std_detect/detect/cache.h"
#include "vela/types.h"

namespace vela::core::str::simd {

enum class Level : u8 { Unchosen = 0, Scalar = 1, Sse2 = 2, Avx2 = 3, Avx512 = 4 };

// The feature numbers the choice reads (their bits in the detected set).
inline constexpr u32 FEATURE_SSE2 = 7;
inline constexpr u32 FEATURE_AVX2 = 15;
inline constexpr u32 FEATURE_AVX512F = 19;
inline constexpr u32 FEATURE_AVX512BW = 23;

// The chosen level, Unchosen until the first call. Storing Unchosen makes the next call choose
// again from the cache.
extern core::sync::atomic::Atomic<u8> LEVEL;

// Reads the feature cache, stores the level and returns it.
Level choose_level();

inline Level level() {
  const u8 l = LEVEL.load(core::sync::atomic::Ordering::Relaxed);
  if (__builtin_expect(l == 0, 0)) return choose_level();
  return static_cast<Level>(l);
}

}  // namespace vela::core::str::simd
