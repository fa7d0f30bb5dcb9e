// The byte copy of the formatting sinks, kept out of the exported interface: formatting writes
// mostly short pieces, which a few fixed-size moves copy faster than a call to memcpy.
#pragma once

#include "vela/types.h"

namespace vela::alloc::fmt::detail {

// Copies `n` bytes; lengths up to 16 take two fixed-size copies, which may overlap.
[[gnu::always_inline, gnu::visibility("hidden")]] inline void copy_bytes(void* dst, const char* src,
                                                                         usize n) {
  char* d = static_cast<char*>(dst);
  if (n > 16) {
    __builtin_memcpy(d, src, n);
  } else if (n >= 8) {
    __builtin_memcpy(d, src, 8);
    __builtin_memcpy(d + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(d, src, 4);
    __builtin_memcpy(d + n - 4, src + n - 4, 4);
  } else {
    for (usize i = 0; i < n; ++i) d[i] = src[i];
  }
}

}  // namespace vela::alloc::fmt::detail
