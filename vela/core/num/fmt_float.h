// Text forms of the 16-, 32- and 64-bit floats: Display, Debug, LowerExp and
// UpperExp.
//
// Without a precision the digits are the shortest that read back as the same
// value; with one, the exactly rounded value (ties to even). The text goes
// through `Formatter::pad_number_parts`, so width, fill, alignment and the '0'
// flag behave as for integers, with the sign ahead of zero padding.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/num/flt2dec/decoder.h"
#include "vela/types.h"

namespace vela::core::num::fmt_float {

using flt2dec::decoder::DecodeResult;

// Display: shortest fixed notation, or exactly p fraction digits.
core::fmt::Result display(const DecodeResult& v, core::fmt::Formatter& f);
// Debug: like Display with a precision; without one, shortest digits in
// exponent notation when `far_from_one` (|x| >= 1e16, or 0 < |x| < 1e-4 in the
// value's own type), else fixed notation with at least one fraction digit.
core::fmt::Result debug(const DecodeResult& v, bool far_from_one, core::fmt::Formatter& f);
// LowerExp and UpperExp: shortest digits, or p + 1 significant digits.
core::fmt::Result exp(const DecodeResult& v, bool upper, core::fmt::Formatter& f);

inline u16 f16_to_bits(f16 v) {
  return v.to_bits();
}

// The Debug thresholds compared on magnitudes: for the non-negative patterns
// of a float, integer order is value order, and not-a-number is above
// infinity, which the tests exclude.
inline bool far_from_one(f64 v) {
  u64 a = __builtin_bit_cast(u64, v) & 0x7FFFFFFFFFFFFFFFull;
  if (a > 0x7FF0000000000000ull) return false;
  return (a != 0 && a < __builtin_bit_cast(u64, 1e-4)) || a >= __builtin_bit_cast(u64, 1e16);
}
inline bool far_from_one(f32 v) {
  u32 a = __builtin_bit_cast(u32, v) & 0x7FFFFFFFu;
  if (a > 0x7F800000u) return false;
  return (a != 0 && a < __builtin_bit_cast(u32, 1e-4f)) || a >= __builtin_bit_cast(u32, 1e16f);
}
// In the 16-bit type 1e16 rounds to infinity and 1e-4 to 0x068E
// (0.00010001659393310547).
inline bool far_from_one_f16_bits(u16 bits) {
  u16 a = bits & 0x7FFF;
  if (a > 0x7C00) return false;
  return (a != 0 && a < 0x068E) || a >= 0x7C00;
}

}  // namespace vela::core::num::fmt_float

namespace vela::core::fmt {

#define VELA_FLOAT_TRAIT(Trait, T)               \
  template <>                                    \
  struct Trait<T> {                              \
    static Result fmt(const T& v, Formatter& f); \
  };
VELA_FLOAT_TRAIT(Display, f64)
VELA_FLOAT_TRAIT(Debug, f64)
VELA_FLOAT_TRAIT(LowerExp, f64)
VELA_FLOAT_TRAIT(UpperExp, f64)
VELA_FLOAT_TRAIT(Display, f32)
VELA_FLOAT_TRAIT(Debug, f32)
VELA_FLOAT_TRAIT(LowerExp, f32)
VELA_FLOAT_TRAIT(UpperExp, f32)
VELA_FLOAT_TRAIT(Display, f16)
VELA_FLOAT_TRAIT(Debug, f16)
VELA_FLOAT_TRAIT(LowerExp, f16)
VELA_FLOAT_TRAIT(UpperExp, f16)
#undef VELA_FLOAT_TRAIT

}  // namespace vela::core::fmt
