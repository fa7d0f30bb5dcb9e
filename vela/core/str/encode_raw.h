// Encoding a code point into a caller's buffer, for UTF-8 and UTF-16.
//
// The raw forms take any value up to U+10FFFF, surrogates included (the wide-string types
// need them), and panic when the buffer is too short.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::char_::methods {

// The UTF-8 length of a code point.
constexpr usize len_utf8(u32 code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}
// The UTF-16 length of a code point, in 16-bit units.
constexpr usize len_utf16(u32 code) {
  return code < 0x10000 ? 1 : 2;
}

// Writes the encoding of `code` to the start of `dst` and returns the part written. Panics
// with "encode_utf8: need {} bytes to encode U+{:04X} but buffer has just {}" when `dst` is
// too short.
MutSlice<u8> encode_utf8_raw(u32 code, MutSlice<u8> dst, const Location& loc = Location::caller());
// The same for UTF-16: "encode_utf16: need {} bytes to encode U+{:04X} but buffer has just {}"
// (the counts are in 16-bit units).
MutSlice<u16> encode_utf16_raw(u32 code, MutSlice<u16> dst,
                               const Location& loc = Location::caller());

}  // namespace vela::core::char_::methods
