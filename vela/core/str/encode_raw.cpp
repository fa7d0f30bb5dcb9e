// Encoding into caller buffers.

#include "vela/core/str/encode_raw.h"

#include "vela/core/fmt/front_end.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::char_::methods {

// Encodes one code point at the front of a caller's buffer, as UTF-8 bytes or UTF-16 units, and
// returns a view of just the part written. Both encoders get the length first and panic at `loc`
// if the buffer is shorter, so a failed call leaves the buffer unchanged. Slots past the returned
// view keep their old contents.
MutSlice<u8> encode_utf8_raw(u32 code, MutSlice<u8> dst, const Location& loc) {
  const usize len = len_utf8(code);
  if (dst.len() < len) {
    panicking::panic_fmt(
        vela::format_args("encode_utf8: need {} bytes to encode U+{:04X} but buffer has just {}",
                          len, code, dst.len()),
        loc);
  }
  u8* p = dst.data();
  switch (len) {
    case 1:
      p[0] = static_cast<u8>(code);
      break;
    case 2:
      p[0] = static_cast<u8>(0xC0 | code >> 6);
      p[1] = static_cast<u8>(0x80 | (code & 0x3F));
      break;
    case 3:
      // The top 4 bits go in the lead byte and 6 in each byte after it: U+20AC gives E2 82 AC.
      p[0] = static_cast<u8>(0xE0 | code >> 12);
      p[1] = static_cast<u8>(0x80 | (code >> 6 & 0x3F));
      p[2] = static_cast<u8>(0x80 | (code & 0x3F));
      break;
    default:
      p[0] = static_cast<u8>(0xF0 | code >> 18);
      p[1] = static_cast<u8>(0x80 | (code >> 12 & 0x3F));
      p[2] = static_cast<u8>(0x80 | (code >> 6 & 0x3F));
      p[3] = static_cast<u8>(0x80 | (code & 0x3F));
      break;
  }
  return MutSlice<u8>(p, len);
}

MutSlice<u16> encode_utf16_raw(u32 code, MutSlice<u16> dst, const Location& loc) {
  const usize len = len_utf16(code);
  if (dst.len() < len) {
    panicking::panic_fmt(
        vela::format_args("encode_utf16: need {} bytes to encode U+{:04X} but buffer has just {}",
                          len, code, dst.len()),
        loc);
  }
  u16* p = dst.data();
  if (len == 1) {
    p[0] = static_cast<u16>(code);
  } else {
    // Taking off 0x10000 leaves at most 20 bits for codes up to 0x10FFFF, ten for each surrogate:
    // U+1F600 gives v = 0xF600, stored as 0xD83D, 0xDE00.
    const u32 v = code - 0x10000;
    p[0] = static_cast<u16>(0xD800 | (v >> 10));
    p[1] = static_cast<u16>(0xDC00 | (v & 0x3FF));
  }
  return MutSlice<u16>(p, len);
}

}  // namespace vela::core::char_::methods
