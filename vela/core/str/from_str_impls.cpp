/*
 * Parses bool by exact comparison and char32_t by decoding a single UTF-8 sequence by hand.
 */
#include "vela/core/str/from_str_impls.h"

namespace vela::core::str::traits {

core::result::Result<bool, error::ParseBoolError> FromStr<bool>::from_str(Str s) {
  if (s == Str("true")) return Ok(true);
  if (s == Str("false")) return Ok(false);
  return Err(error::ParseBoolError{});
}

core::result::Result<char32_t, char_::ParseCharError> FromStr<char32_t>::from_str(Str s) {
  using char_::convert::CharErrorKind;
  if (s.is_empty()) return Err(char_::ParseCharError(CharErrorKind::EmptyString));
  u8 b0 = s.byte(0);
  usize width = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  // The lead byte gives the sequence length, so any other total length means that more text
  // follows the first character.
  if (s.len() != width) return Err(char_::ParseCharError(CharErrorKind::TooManyChars));
  // The mask keeps the payload bits of the lead byte. For "é" (C3 A9), 0xC3 & 0x1F is 3, and (3 <<
  // 6) | 0x29 is 0xE9.
  u32 c = width == 1 ? b0 : b0 & (0x7Fu >> width);
  for (usize i = 1; i < width; ++i) c = (c << 6) | (s.byte(i) & 0x3F);
  return Ok(static_cast<char32_t>(c));
}

}  // namespace vela::core::str::traits
