#include "vela/core/num/dec2flt/slow.h"

#include "vela/core/num/dec2flt/decimal_seq.h"

namespace vela::core::num::dec2flt::slow {

using decimal_seq::DecimalSeq;
using float_::BiasedFp;

namespace {

constexpr usize MAX_SHIFT = 60;
constexpr usize NUM_POWERS = 19;
// The largest binary shift that keeps a decimal point of n within one digit
// of zero: about n * log2(10), rounded down.
constexpr u8 POWERS[NUM_POWERS] = {0,  3,  6,  9,  13, 16, 19, 23, 26, 29,
                                   33, 36, 39, 43, 46, 49, 53, 56, 59};

inline usize get_shift(usize n) {
  return n < NUM_POWERS ? POWERS[n] : MAX_SHIFT;
}

}  // namespace

template <class F>
BiasedFp parse_long_mantissa(Slice<u8> s) {
  constexpr int EXPLICIT = F::MANTISSA_EXPLICIT_BITS;
  const BiasedFp fp_zero = BiasedFp::zero_pow2(0);
  const BiasedFp fp_inf = BiasedFp::zero_pow2(F::INFINITE_POWER);

  DecimalSeq d;
  decimal_seq::parse_decimal_seq(s, d);

  // Values that can only be zero or infinity for every float type.
  if (d.num_digits == 0 || d.decimal_point < -324) return fp_zero;
  if (d.decimal_point >= 310) return fp_inf;

  i32 exp2 = 0;
  // Scale down into [1/2, 1), counting the binary exponent.
  while (d.decimal_point > 0) {
    usize shift = get_shift(static_cast<usize>(d.decimal_point));
    d.right_shift(shift);
    if (d.decimal_point < -DecimalSeq::DECIMAL_POINT_RANGE) return fp_zero;
    exp2 += static_cast<i32>(shift);
  }
  // Scale up into [1/2, 1).
  while (d.decimal_point <= 0) {
    usize shift;
    if (d.decimal_point == 0) {
      u8 first = d.digits[0];
      if (first >= 5) break;
      shift = first < 2 ? 2 : 1;
    } else {
      shift = get_shift(static_cast<usize>(-d.decimal_point));
    }
    d.left_shift(shift);
    if (d.decimal_point > DecimalSeq::DECIMAL_POINT_RANGE) return fp_inf;
    exp2 -= static_cast<i32>(shift);
  }
  // The value is in [1/2, 1); the binary format counts from [1, 2).
  exp2 -= 1;
  // Below the smallest normal exponent the value becomes subnormal.
  while (F::MINIMUM_EXPONENT + 1 > exp2) {
    usize n = static_cast<usize>((F::MINIMUM_EXPONENT + 1) - exp2);
    if (n > MAX_SHIFT) n = MAX_SHIFT;
    d.right_shift(n);
    exp2 += static_cast<i32>(n);
  }
  if (exp2 - F::MINIMUM_EXPONENT >= F::INFINITE_POWER) return fp_inf;

  // Bring the hidden bit to the units digit and round what is below.
  d.left_shift(EXPLICIT + 1);
  u64 mantissa = d.round();
  if (mantissa >= (u64{1} << (EXPLICIT + 1))) {
    // Rounding carried into a new bit: scale back by one.
    d.right_shift(1);
    exp2 += 1;
    mantissa = d.round();
    if (exp2 - F::MINIMUM_EXPONENT >= F::INFINITE_POWER) return fp_inf;
  }
  i32 power2 = exp2 - F::MINIMUM_EXPONENT;
  if (mantissa < (u64{1} << EXPLICIT)) power2 -= 1;  // subnormal
  mantissa &= (u64{1} << EXPLICIT) - 1;
  return BiasedFp{mantissa, power2};
}

template BiasedFp parse_long_mantissa<float_::F64>(Slice<u8>);
template BiasedFp parse_long_mantissa<float_::F32>(Slice<u8>);
template BiasedFp parse_long_mantissa<float_::F16>(Slice<u8>);

}  // namespace vela::core::num::dec2flt::slow
