// UTF-8 validation and the decoding helpers shared by every text routine.
//
// The accepted encoding is RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include "vela/core/char/encode_utf8.h"
#include "vela/core/result/result.h"
#include "vela/core/str/error.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::str::validations {

// The sequence length announced by a lead byte; 0 marks a byte that cannot start a sequence
// (continuation bytes, C0, C1 and F5-FF).
// clang-format off
inline constexpr u8 UTF8_CHAR_WIDTH[256] = {
  // 0x00-0x7F: ASCII
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,
  // 0x80-0xBF: continuation bytes
  0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
  0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,
  // 0xC0-0xDF: C0 and C1 would be overlong
  0,0,2,2,2,2,2,2,2,2,2,2,2,2,2,2, 2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,
  // 0xE0-0xEF, 0xF0-0xF4, 0xF5-0xFF
  3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3, 4,4,4,4,4,0,0,0,0,0,0,0,0,0,0,0,
};
// clang-format on

constexpr usize utf8_char_width(u8 b) {
  return UTF8_CHAR_WIDTH[b];
}

constexpr bool is_continuation(u8 b) {
  return (b & 0xC0) == 0x80;
}

// Whether `b` may follow the lead byte `lead` of a three- or four-byte sequence. The narrowed
// ranges after E0, ED, F0 and F4 exclude overlong forms, surrogates and values past U+10FFFF.
constexpr bool is_valid_second_byte(u8 lead, u8 b) {
  switch (lead) {
    case 0xE0:
      return b >= 0xA0 && b <= 0xBF;
    case 0xED:
      return b >= 0x80 && b <= 0x9F;
    case 0xF0:
      return b >= 0x90 && b <= 0xBF;
    case 0xF4:
      return b >= 0x80 && b <= 0x8F;
    default:
      return is_continuation(b);
  }
}

// The outcome of validation: success, or the error that from_utf8 reports.
Result<Unit, error::Utf8Error> run_utf8_validation(Slice<u8> v);

// Decodes the character that starts at `p` in valid UTF-8 and returns it; `*len` receives
// its length in bytes. The sequence length comes from the lead byte alone.
inline char32_t decode_utf8(const u8* p, usize* len) {
  u8 b = p[0];
  if (b < 0x80) {
    *len = 1;
    return b;
  }
  if (b < 0xE0) {
    *len = 2;
    return static_cast<char32_t>((b & 0x1F) << 6 | (p[1] & 0x3F));
  }
  if (b < 0xF0) {
    *len = 3;
    return static_cast<char32_t>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
  }
  *len = 4;
  return static_cast<char32_t>((b & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 |
                               (p[3] & 0x3F));
}

// Decodes the character that ends just before `end` in valid UTF-8 (`begin` bounds the walk
// back); `*len` receives its length in bytes.
inline char32_t decode_utf8_before(const u8* begin, const u8* end, usize* len) {
  const u8* p = end - 1;
  while (p > begin && is_continuation(*p)) --p;
  return decode_utf8(p, len);
}

// Encodes `c` as UTF-8 into `out` (room for 4 bytes); returns the byte count.
using char_::encode_utf8;

// The UTF-8 length of a scalar value.
constexpr usize len_utf8(char32_t c) {
  u32 v = static_cast<u32>(c);
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}

}  // namespace vela::core::str::validations

namespace vela::core::str::converts {

// Validates `v` and returns it as text, or where and how it fails to be UTF-8.
Result<Str, error::Utf8Error> from_utf8(Slice<u8> v);
// The same for bytes the caller may write to; the text views the same bytes.
Result<Str, error::Utf8Error> from_utf8_mut(MutSlice<u8> v);

}  // namespace vela::core::str::converts

namespace vela::core::str {
using converts::from_utf8;
using converts::from_utf8_mut;
}  // namespace vela::core::str
