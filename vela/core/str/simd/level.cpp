// The one choice of implementation level.

#include "vela/core/str/simd/level.h"

namespace vela::core::str::simd {

using std_detect::detect::cache::test;

core::sync::atomic::Atomic<u8> LEVEL;

Level choose_level() {
  Level l = Level::Scalar;
  if (test(FEATURE_AVX512F) && test(FEATURE_AVX512BW))
    l = Level::Avx512;
  else if (test(FEATURE_AVX2))
    l = Level::Avx2;
  else if (test(FEATURE_SSE2))
    l = Level::Sse2;
  LEVEL.store(static_cast<u8>(l), core::sync::atomic::Ordering::Relaxed);
  return l;
}

}  // namespace vela::core::str::simd
