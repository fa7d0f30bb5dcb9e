// Byte search: the first or last occurrence of a byte, two 8-byte words per step.
#pragma once

#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::slice::memchr {

// First index of `x` in `text`, aligned-word form; any length.
[[nodiscard]] Option<usize> memchr_aligned(u8 x, Slice<u8> text);
// Last index of `x` in `text`.
[[nodiscard]] Option<usize> memrchr(u8 x, Slice<u8> text);

// First index of `x` in `text`; short inputs are searched byte by byte without setting up
// the word loop.
[[nodiscard]] inline Option<usize> memchr(u8 x, Slice<u8> text) {
  if (text.len() < 16) {
    for (usize i = 0; i < text.len(); ++i)
      if (text[i] == x) return i;
    return None;
  }
  return memchr_aligned(x, text);
}

}  // namespace vela::core::slice::memchr
