// Integer parsing: ASCII digits in radix 2 to 36 into every integer type and the non-zero
// types, with exact overflow detection; and the digit value of a character.
#pragma once

#include "vela/core/num/error.h"
#include "vela/core/num/from_ascii_impl.h"
#include "vela/core/num/nonzero.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num {

// The integer types that parse: every one of vela/core/num/int_types.h (the fixed-width
// integers of 8 to 128 bits, the machine words, `long long` and its unsigned form), and NonZero
// of each.
//
// `from_ascii_radix` parses `src`: an optional '+' (or '-' for signed types) and at least one
// digit of `radix`, nothing else. A radix outside 2..36 is a programming error and panics
// through `from_ascii_radix_panic`.
template <class T>
inline core::result::Result<T, ParseIntError> from_ascii_radix(Slice<u8> src, u32 radix) {
  return from_ascii_detail::Parser<T>::parse(src, radix);
}

// Radix 10.
template <class T>
core::result::Result<T, ParseIntError> from_ascii(Slice<u8> src) {
  return from_ascii_radix<T>(src, 10);
}

// The text forms of the two.
template <class T>
core::result::Result<T, ParseIntError> from_str_radix(Str src, u32 radix) {
  return from_ascii_radix<T>(src.as_bytes(), radix);
}
template <class T>
core::result::Result<T, ParseIntError> from_str(Str src) {
  return from_ascii_radix<T>(src.as_bytes(), 10);
}

// "from_ascii_radix: radix must lie in the range `[2, 36]` - found {radix}"; declared in
// from_ascii_impl.h.

}  // namespace vela::core::num

namespace vela::core::char_ {

[[noreturn]] void to_digit_radix_panic();

// The value of `c` as a digit of `radix` (2 to 36): 0-9 for '0'-'9', 10-35 for the letters of
// either case, nothing for every other character or a value not below the radix.
[[nodiscard]] constexpr Option<u32> to_digit(char32_t c, u32 radix) {
  if (radix < 2 || radix > 36) to_digit_radix_panic();
  u32 cp = static_cast<u32>(c);
  u32 digit = cp - '0';  // wraps for characters below '0'
  if (cp > '9' && radix > 10) digit = ((cp - 'A') & ~0x20u) + 10;
  if (digit < radix) return Option<u32>(digit);
  return None;
}

}  // namespace vela::core::char_
