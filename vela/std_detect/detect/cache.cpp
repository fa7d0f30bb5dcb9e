// The exported cache words and the first-query detection.

#include "vela/std_detect/detect/cache.h"

#include "vela/std_detect/detect/cpuid.h"

namespace vela::std_detect::detect::cache {

using core::sync::atomic::Atomic;
using core::sync::atomic::Ordering;

Atomic<u64> CACHE[CACHE_WORDS];

DetectedSet detect_and_initialize() {
  const DetectedSet set = cpuid::detect_features(cpuid::MachineCpuid());
  for (u32 k = 0; k < CACHE_WORDS; ++k) CACHE[k].store(cache_word(set, k), Ordering::Relaxed);
  return set;
}

}  // namespace vela::std_detect::detect::cache
