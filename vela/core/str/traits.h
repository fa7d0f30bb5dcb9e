// Checked slicing of text by byte ranges, and the panics of slicing that fails.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::str {

// Panics for the byte range [begin, end) of `s` that is out of bounds, reversed, or not on
// character boundaries. The text shown is cut to 256 bytes at a character boundary, with
// "[...]" after it when it was cut.
[[noreturn]] void slice_error_fail(Str s, usize begin, usize end,
                                   const Location& loc = Location::caller());

namespace traits {
// "attempted to index str up to maximum usize": an inclusive range ending at the largest
// machine word has no exclusive end.
[[noreturn]] void str_index_overflow_fail(const Location& loc = Location::caller());
}  // namespace traits

// The text s[begin, end); panics unless both are character boundaries of s and begin <= end.
inline Str index(Str s, usize begin, usize end, const Location& loc = Location::caller()) {
  if (begin <= end && s.is_char_boundary(begin) && s.is_char_boundary(end))
    return s.unchecked_slice(begin, end);
  slice_error_fail(s, begin, end, loc);
}

// The text s[begin, last]; an inclusive range.
inline Str index_inclusive(Str s, usize begin, usize last,
                           const Location& loc = Location::caller()) {
  if (last == ~usize{0}) traits::str_index_overflow_fail(loc);
  return index(s, begin, last + 1, loc);
}

// The largest character boundary of s at or below `index`.
constexpr usize floor_char_boundary(Str s, usize index) {
  if (index >= s.len()) return s.len();
  while (!s.is_char_boundary(index)) --index;
  return index;
}

}  // namespace vela::core::str
