// The vectorized text and byte routines of each level, reached through the one level chosen
// from the feature cache (level.h). A caller asks `level()` at its entry; at Level::Scalar it
// takes its plain path, which stays the reference the kernels are tested against, and otherwise
// calls the kernel of `kernels(level)`.
#pragma once

#include "vela/core/str/simd/level.h"
#include "vela/types.h"

namespace vela::core::str::simd {

// The kernels of one level (kernels.h says what each returns).
struct Kernels {
  // A character boundary up to which p[0..len) is valid UTF-8 (len when all of it is); the
  // plain walk locates the error from there.
  usize (*utf8_valid_prefix)(const u8* p, usize len);
  // The number of characters of the UTF-8 text p[0..len).
  usize (*count_chars)(const u8* p, usize len);
  // The first (last) index of x in p[0..len), or len.
  usize (*find_byte)(const u8* p, usize len, u8 x);
  usize (*rfind_byte)(const u8* p, usize len, u8 x);
  // The first index of a byte that Debug of text must look at, or len.
  usize (*skip_plain)(const u8* p, usize len, bool single_quote);
};

// By level, from Level::Sse2 up.
extern const Kernels KERNELS[3];

// The kernels of a vector level (Sse2, Avx2 or Avx512).
inline const Kernels& kernels(Level level) {
  return KERNELS[static_cast<u8>(level) - static_cast<u8>(Level::Sse2)];
}

}  // namespace vela::core::str::simd
