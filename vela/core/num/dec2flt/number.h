// The parsed form of a decimal number and the exact fast path.
#pragma once

#include "vela/core/num/dec2flt/float.h"
#include "vela/core/num/pow10.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::core::num::dec2flt::number {

// Explicit exponent digits accumulate while the value is below this bound; later digits are
// read but ignored. Ten times the bound still fits an i64 beside any digit count of a text, and
// the bound is far beyond any digit count a text in memory can have (an x86-64 address space
// is below 2^57 bytes), so digits of the significand can never pull a saturated exponent back
// into the range of finite, non-zero values.
inline constexpr i64 EXPONENT_SATURATION = i64{1} << 59;

// mantissa * 10^exponent, with at most 19 significant digits in mantissa;
// many_digits tells that further significant digits were dropped.
struct Number {
  i64 exponent;
  u64 mantissa;
  bool negative;
  bool many_digits;

  friend constexpr bool operator==(const Number&, const Number&) = default;

  // Whether one exactly rounded float operation gives the value.
  template <class F>
  bool is_fast_path() const {
    return F::MIN_EXPONENT_FAST_PATH <= exponent &&
           exponent <= F::MAX_EXPONENT_DISGUISED_FAST_PATH &&
           mantissa <= F::MAX_MANTISSA_FAST_PATH && !many_digits;
  }

  // The value's bit pattern without the sign when the fast path applies. A
  // mantissa and a power of ten that are both exact make one rounding, the
  // correct one. Exponents above the single-operation range move their extra
  // digits into the mantissa first while it stays exact.
  template <class F>
  Option<typename F::Bits> try_fast_path() const {
    if (!is_fast_path<F>()) return None;
    if (exponent <= F::MAX_EXPONENT_FAST_PATH) {
      if (exponent < 0) return F::fast_div(mantissa, static_cast<usize>(-exponent));
      return F::fast_mul(mantissa, static_cast<usize>(exponent));
    }
    i64 shift = exponent - F::MAX_EXPONENT_FAST_PATH;
    u64 m;
    if (__builtin_mul_overflow(mantissa, U64_POW10[shift], &m)) return None;
    if (m > F::MAX_MANTISSA_FAST_PATH) return None;
    return F::fast_mul(m, static_cast<usize>(F::MAX_EXPONENT_FAST_PATH));
  }
};

}  // namespace vela::core::num::dec2flt::number
