// The vectorized text and byte routines, each reached through the one level chosen from the
// feature cache (level.h). A caller asks `level()` at its entry; at Level::Scalar it takes its
// plain path, which stays the reference the kernels are tested against, and otherwise hands
// the level to the routine here.
#pragma once

#include "vela/core/str/simd/kernels.h"
#include "vela/core/str/simd/level.h"
#include "vela/types.h"

namespace vela::core::str::simd {

// A character boundary up to which p[0..len) is valid UTF-8 (len when all of it is); the
// plain walk locates the error from there.
inline usize utf8_valid_prefix(Level level, const u8* p, usize len) {
  switch (level) {
    case Level::Avx512:
      return avx512::utf8_valid_prefix(p, len);
    case Level::Avx2:
      return avx2::utf8_valid_prefix(p, len);
    default:
      return sse2::utf8_valid_prefix(p, len);
  }
}

// The number of characters of the UTF-8 text p[0..len).
inline usize count_chars(Level level, const u8* p, usize len) {
  switch (level) {
    case Level::Avx512:
      return avx512::count_chars(p, len);
    case Level::Avx2:
      return avx2::count_chars(p, len);
    default:
      return sse2::count_chars(p, len);
  }
}

// The first index of x in p[0..len), or len.
inline usize find_byte(Level level, const u8* p, usize len, u8 x) {
  switch (level) {
    case Level::Avx512:
      return avx512::find_byte(p, len, x);
    case Level::Avx2:
      return avx2::find_byte(p, len, x);
    default:
      return sse2::find_byte(p, len, x);
  }
}

// The last index of x in p[0..len), or len.
inline usize rfind_byte(Level level, const u8* p, usize len, u8 x) {
  switch (level) {
    case Level::Avx512:
      return avx512::rfind_byte(p, len, x);
    case Level::Avx2:
      return avx2::rfind_byte(p, len, x);
    default:
      return sse2::rfind_byte(p, len, x);
  }
}

// The first index of a byte that Debug of text must look at, or len.
inline usize skip_plain(Level level, const u8* p, usize len, bool single_quote) {
  switch (level) {
    case Level::Avx512:
      return avx512::skip_plain(p, len, single_quote);
    case Level::Avx2:
      return avx2::skip_plain(p, len, single_quote);
    default:
      return sse2::skip_plain(p, len, single_quote);
  }
}

}  // namespace vela::core::str::simd
