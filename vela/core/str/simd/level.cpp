// The one choice of implementation level.

#include "vela/core/str/simd/level.h"

#include "vela/core/str/simd/dispatch.h"
#include "vela/core/str/simd/kernels.h"

namespace vela::core::str::simd {

using std_detect::detect::cache::test;

core::sync::atomic::Atomic<u8> LEVEL;

// Rows follow the order of Level, since kernels() subtracts Sse2: Avx512 gives 4 - 2 = 2. Scalar
// has no row. Entries are positional, and find_byte and rfind_byte share a type, so swapping them
// would still compile.
const Kernels KERNELS[3] = {
    {sse2::utf8_valid_prefix, sse2::count_chars, sse2::find_byte, sse2::rfind_byte,
     sse2::skip_plain},
    {avx2::utf8_valid_prefix, avx2::count_chars, avx2::find_byte, avx2::rfind_byte,
     avx2::skip_plain},
    {avx512::utf8_valid_prefix, avx512::count_chars, avx512::find_byte, avx512::rfind_byte,
     avx512::skip_plain},
};

// Tests the widest level first; Avx512 needs both features because its kernels are built with
// both.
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
