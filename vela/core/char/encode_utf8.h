// The UTF-8 encoding of one scalar value, for callers that have room for four bytes.
#pragma once

#include "vela/types.h"

namespace vela::core::char_ {

// Writes the 1-4 byte encoding of `c` to `out` and returns the byte count. `c` must be a
// Unicode scalar value; `out` must have room for 4 bytes.
template <class Byte>
constexpr usize encode_utf8(char32_t c, Byte* out) {
  static_assert(sizeof(Byte) == 1);
  u32 v = static_cast<u32>(c);
  if (v < 0x80) {
    out[0] = static_cast<Byte>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<Byte>(0xC0 | (v >> 6));
    out[1] = static_cast<Byte>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<Byte>(0xE0 | (v >> 12));
    out[1] = static_cast<Byte>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<Byte>(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = static_cast<Byte>(0xF0 | (v >> 18));
  out[1] = static_cast<Byte>(0x80 | ((v >> 12) & 0x3F));
  out[2] = static_cast<Byte>(0x80 | ((v >> 6) & 0x3F));
  out[3] = static_cast<Byte>(0x80 | (v & 0x3F));
  return 4;
}

}  // namespace vela::core::char_
