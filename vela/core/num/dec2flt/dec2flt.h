// Text to float: correctly rounded (nearest, ties to even) parsing of
// decimal text into the 16-, 32- and 64-bit float types.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/result/result.h"
#include "vela/core/str/from_str.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::num::dec2flt {

enum class FloatErrorKind : u8 { Empty, Invalid };

// Why a text is not a float: it was empty, or it was not a float literal.
class ParseFloatError {
 public:
  explicit constexpr ParseFloatError(FloatErrorKind kind) : kind_(kind) {}
  constexpr FloatErrorKind kind() const { return kind_; }
  // "cannot parse float from empty string" or "invalid float literal".
  Str description() const;

  friend constexpr bool operator==(ParseFloatError, ParseFloatError) = default;

 private:
  FloatErrorKind kind_;
};

template <class T>
using ParseResult = core::result::Result<T, ParseFloatError>;

ParseResult<f64> parse_f64(Str s);
ParseResult<f32> parse_f32(Str s);
// The 16-bit type as its bit pattern, for callers and builds without a
// native 16-bit float type.
ParseResult<u16> parse_f16_bits(Str s);

}  // namespace vela::core::num::dec2flt

namespace vela::core::str::traits {

template <>
struct FromStr<f64> {
  static num::dec2flt::ParseResult<f64> from_str(Str s) { return num::dec2flt::parse_f64(s); }
};
template <>
struct FromStr<f32> {
  static num::dec2flt::ParseResult<f32> from_str(Str s) { return num::dec2flt::parse_f32(s); }
};
template <>
struct FromStr<f16> {
  static num::dec2flt::ParseResult<f16> from_str(Str s) {
    auto r = num::dec2flt::parse_f16_bits(s);
    if (r.is_err()) return num::dec2flt::ParseResult<f16>::err(r.error());
    return num::dec2flt::ParseResult<f16>::ok(f16::from_bits(r.value()));
  }
};

}  // namespace vela::core::str::traits

namespace vela::core::fmt {

template <>
struct Display<num::dec2flt::ParseFloatError> {
  static Result fmt(const num::dec2flt::ParseFloatError& e, Formatter& f);
};
template <>
struct Debug<num::dec2flt::FloatErrorKind> {
  static Result fmt(const num::dec2flt::FloatErrorKind& k, Formatter& f);
};
template <>
struct Debug<num::dec2flt::ParseFloatError> {
  static Result fmt(const num::dec2flt::ParseFloatError& e, Formatter& f);
};

}  // namespace vela::core::fmt
