// The feature cache: which instruction-set extensions the processor and the operating system
// support, detected once per process and kept in three exported words, and the inline query
// over them.
//
// Layout of CACHE (every word 0 until detection has run):
//   word 0: bits 0-62 of the detected set, and bit 63 set;
//   word 1: bits 63-125 of the detected set in its bits 0-62, and bit 63 set;
//   word 2: bit 63 set (the detected set has no bits that far up).
// Bit 63 marks a word as filled, so a filled word is never 0 even when it reports no feature.
// Feature n is bit (n mod 63) of word (n div 63).
//
// Filling takes no lock: detection has no side effects besides three relaxed stores, so
// threads that race on the first query each detect and store the same values.
//
// Vectorized code in core chooses its implementation through this header, so it includes only
// core headers.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/types.h"

namespace vela::std_detect::detect::cache {

// A set of features: bit n set when feature n is available.
struct DetectedSet {
  u64 words[2] = {0, 0};  // bits 0-63 and bits 64-127

  constexpr bool test(u32 bit) const { return (words[bit / 64] >> (bit % 64)) & 1; }
  constexpr void set(u32 bit) { words[bit / 64] |= u64{1} << (bit % 64); }
  constexpr void clear(u32 bit) { words[bit / 64] &= ~(u64{1} << (bit % 64)); }
  friend constexpr bool operator==(const DetectedSet&, const DetectedSet&) = default;
};

// The marker of a filled word.
inline constexpr u64 INITIALIZED = u64{1} << 63;
inline constexpr u32 CACHE_WORDS = 3;
// Feature bits per cache word; the remaining bit is the marker.
inline constexpr u32 BITS_PER_WORD = 63;

// The cache, 0 in every word until the first query.
extern core::sync::atomic::Atomic<u64> CACHE[CACHE_WORDS];

// Word `k` of the cache as it is stored for `set`: set bits 63k to 63k+62, and the marker.
constexpr u64 cache_word(const DetectedSet& set, u32 k) {
  u64 bits = 0;
  for (u32 i = 0; i < BITS_PER_WORD; ++i) {
    const u32 bit = k * BITS_PER_WORD + i;
    if (bit < 128 && set.test(bit)) bits |= u64{1} << i;
  }
  return bits | INITIALIZED;
}

// Detects the features of the running processor, stores the cache words (relaxed stores) and
// returns the set.
DetectedSet detect_and_initialize();

// Whether feature `bit` is available. Once the cache is filled this is one relaxed load and a
// bit test; the first query detects.
inline bool test(u32 bit) {
  const u64 word = CACHE[bit / BITS_PER_WORD].load(core::sync::atomic::Ordering::Relaxed);
  if (__builtin_expect(word == 0, 0)) return detect_and_initialize().test(bit);
  return (word >> (bit % BITS_PER_WORD)) & 1;
}

}  // namespace vela::std_detect::detect::cache
