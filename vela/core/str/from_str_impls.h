// FromStr for the integers, the non-zero integers, bool and char; the floats' is in
// vela/core/num/dec2flt/dec2flt.h, included here so that every FromStr is reachable together.
#pragma once

#include "vela/core/num/conversion_errors.h"
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/from_ascii.h"
#include "vela/core/num/int_types.h"
#include "vela/core/result/result.h"
#include "vela/core/str/from_str.h"

namespace vela::core::str::traits {

// Radix 10, an optional sign, nothing else (the integer parsing rules).
template <num::Integer T>
struct FromStr<T> {
  static core::result::Result<T, num::ParseIntError> from_str(Str s) { return num::from_str<T>(s); }
};
template <class T>
struct FromStr<num::NonZero<T>> {
  static core::result::Result<num::NonZero<T>, num::ParseIntError> from_str(Str s) {
    return num::from_str<num::NonZero<T>>(s);
  }
};

// Exactly "true" or "false".
template <>
struct FromStr<bool> {
  static core::result::Result<bool, error::ParseBoolError> from_str(Str s);
};

// Exactly one character.
template <>
struct FromStr<char32_t> {
  static core::result::Result<char32_t, char_::ParseCharError> from_str(Str s);
};

}  // namespace vela::core::str::traits
