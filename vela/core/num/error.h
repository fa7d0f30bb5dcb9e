// Errors of integer parsing and of integer narrowing.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/types.h"

namespace vela::core::num::error {

// Why a text did not parse as an integer.
enum class IntErrorKind : u8 {
  Empty,         // the text is empty
  InvalidDigit,  // a character is not a digit of the radix (or a lone sign)
  PosOverflow,   // the value is above the type's maximum
  NegOverflow,   // the value is below the type's minimum
  Zero,          // the value is 0 and the type is a non-zero type
};

class ParseIntError {
 public:
  explicit constexpr ParseIntError(IntErrorKind kind) : kind_(kind) {}
  constexpr IntErrorKind kind() const { return kind_; }
  friend constexpr bool operator==(ParseIntError, ParseIntError) = default;

 private:
  IntErrorKind kind_;
};

// A conversion between integer types that lost the value (narrowing or a change of sign).
struct TryFromIntError {
  friend constexpr bool operator==(TryFromIntError, TryFromIntError) { return true; }
};

}  // namespace vela::core::num::error

namespace vela::core::num {
using error::IntErrorKind;
using error::ParseIntError;
using error::TryFromIntError;
}  // namespace vela::core::num

namespace vela::core::fmt {

class Formatter;

template <>
struct Debug<num::IntErrorKind> {
  static Result fmt(const num::IntErrorKind& k, Formatter& f);
};
// The message of the kind, through `pad`.
template <>
struct Display<num::ParseIntError> {
  static Result fmt(const num::ParseIntError& e, Formatter& f);
};
// ParseIntError { kind: ... }
template <>
struct Debug<num::ParseIntError> {
  static Result fmt(const num::ParseIntError& e, Formatter& f);
};
// "out of range integral type conversion attempted"
template <>
struct Display<num::TryFromIntError> {
  static Result fmt(const num::TryFromIntError& e, Formatter& f);
};
template <>
struct Debug<num::TryFromIntError> {
  static Result fmt(const num::TryFromIntError& e, Formatter& f);
};

}  // namespace vela::core::fmt
