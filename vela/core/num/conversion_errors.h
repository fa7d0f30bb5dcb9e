// Errors of the small text and character conversions of the core library: text to bool, text
// to char, integer to char and char to a narrower integer.
//
// The character namespace is spelled `char_` because `char` is a C++ keyword.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/types.h"

namespace vela::core::str::error {
// The text was neither "true" nor "false".
struct ParseBoolError {
  friend constexpr bool operator==(ParseBoolError, ParseBoolError) { return true; }
};
}  // namespace vela::core::str::error

namespace vela::core::char_::convert {

enum class CharErrorKind : u8 { EmptyString, TooManyChars };

// The text was empty or held more than one character.
class ParseCharError {
 public:
  explicit constexpr ParseCharError(CharErrorKind kind) : kind_(kind) {}
  constexpr CharErrorKind kind() const { return kind_; }
  friend constexpr bool operator==(ParseCharError, ParseCharError) = default;

 private:
  CharErrorKind kind_;
};

// The integer is not a Unicode scalar value.
struct CharTryFromError {
  friend constexpr bool operator==(CharTryFromError, CharTryFromError) { return true; }
};

}  // namespace vela::core::char_::convert

namespace vela::core::char_ {
using convert::CharTryFromError;
using convert::ParseCharError;

// The character does not fit the narrower integer type it was converted to.
struct TryFromCharError {
  friend constexpr bool operator==(TryFromCharError, TryFromCharError) { return true; }
};
}  // namespace vela::core::char_

namespace vela::core::fmt {

class Formatter;

#define VELA_DECLARE_ERROR_FMT(T)            \
  template <>                                \
  struct Display<T> {                        \
    static Result fmt(const T&, Formatter&); \
  };                                         \
  template <>                                \
  struct Debug<T> {                          \
    static Result fmt(const T&, Formatter&); \
  };
// "provided string was not `true` or `false`"
VELA_DECLARE_ERROR_FMT(core::str::error::ParseBoolError)
// "cannot parse char from empty string" or "too many characters in string"
VELA_DECLARE_ERROR_FMT(core::char_::convert::ParseCharError)
// "converted integer out of range for `char`"
VELA_DECLARE_ERROR_FMT(core::char_::convert::CharTryFromError)
// "unicode code point out of range"
VELA_DECLARE_ERROR_FMT(core::char_::TryFromCharError)
#undef VELA_DECLARE_ERROR_FMT

template <>
struct Debug<core::char_::convert::CharErrorKind> {
  static Result fmt(const core::char_::convert::CharErrorKind& k, Formatter& f);
};

}  // namespace vela::core::fmt
