// The Eisel-Lemire binary stage: w * 10^q rounded to a float with one or two
// 64-bit multiplications by a 128-bit power of five, or "cannot decide".
#pragma once

#include "vela/core/num/dec2flt/float.h"
#include "vela/core/num/dec2flt/table.h"
#include "vela/types.h"

namespace vela::core::num::dec2flt::lemire {

struct Product {
  u64 lo;
  u64 hi;
};

// w (normalized, top bit set) times the table entry for 5^q, accurate in the
// top `precision` bits: the low word of the entry is only multiplied in when
// the bits below them are all ones, the one case where it can carry into them.
inline Product compute_product_approx(i64 q, u64 w, usize precision) {
  u64 mask = precision < 64 ? ~u64{0} >> precision : ~u64{0};
  usize index = static_cast<usize>(q - table::SMALLEST_POWER_OF_FIVE);
  u64 hi5 = table::POWER_OF_FIVE_128[index][0];
  u64 lo5 = table::POWER_OF_FIVE_128[index][1];
  unsigned __int128 first = static_cast<unsigned __int128>(w) * hi5;
  u64 first_lo = static_cast<u64>(first);
  u64 first_hi = static_cast<u64>(first >> 64);
  if ((first_hi & mask) == mask) {
    u64 second_hi = static_cast<u64>((static_cast<unsigned __int128>(w) * lo5) >> 64);
    first_lo += second_hi;
    if (second_hi > first_lo) first_hi += 1;
  }
  return Product{first_lo, first_hi};
}

// floor(log2(10^q)) + 63, from 217706 / 2^16 ~ log2(10).
inline i32 power(i32 q) {
  return ((q * (152170 + 65536)) >> 16) + 63;
}

// The float nearest to w * 10^q as significand bits and biased exponent, or
// a biased exponent of -1 when the approximation cannot decide.
template <class F>
float_::BiasedFp compute_float(i64 q, u64 w) {
  using float_::BiasedFp;
  constexpr int EXPLICIT = F::MANTISSA_EXPLICIT_BITS;
  const BiasedFp fp_zero = BiasedFp::zero_pow2(0);
  const BiasedFp fp_inf = BiasedFp::zero_pow2(F::INFINITE_POWER);
  const BiasedFp fp_error = BiasedFp::zero_pow2(-1);

  if (w == 0 || q < F::SMALLEST_POWER_OF_TEN) return fp_zero;
  if (q > F::LARGEST_POWER_OF_TEN) return fp_inf;

  int lz = __builtin_clzll(w);
  w <<= lz;
  Product p = compute_product_approx(q, w, EXPLICIT + 3);
  u64 lo = p.lo, hi = p.hi;

  // All ones below the kept bits: the truncated table entry may hide a carry.
  // Outside this exponent range that carry cannot be excluded.
  if (lo == ~u64{0}) {
    bool inside_safe_exponent = q >= -27 && q <= 55;
    if (!inside_safe_exponent) return fp_error;
  }

  int upperbit = static_cast<int>(hi >> 63);
  int shift = upperbit + 64 - EXPLICIT - 3;
  u64 mantissa = hi >> shift;
  int power2 = power(static_cast<i32>(q)) + upperbit - lz - F::MINIMUM_EXPONENT;

  if (power2 <= 0) {
    // Subnormal, or zero when too small.
    if (-power2 + 1 >= 64) return fp_zero;
    // Halfway points between subnormals are odd multiples of the smallest
    // subnormal over two. Only the 16-bit type has such points with a 64-bit
    // decimal significand, at the few exponents of its tie range; one that
    // looks exactly halfway is left to the slow path.
    // The table entry is rounded, so "exactly" allows a small low word.
    if (q >= F::MIN_EXPONENT_SUBNORMAL_ROUND_TO_EVEN &&
        q <= F::MAX_EXPONENT_SUBNORMAL_ROUND_TO_EVEN && lo < (u64{1} << 32)) {
      int s = -power2 + 1;
      bool half = ((mantissa >> s) & 1) == 1 && (mantissa & ((u64{1} << s) - 1)) == 0 &&
                  (hi & ((u64{1} << shift) - 1)) == 0;
      if (half) return fp_error;
    }
    mantissa >>= -power2 + 1;
    mantissa += mantissa & 1;
    mantissa >>= 1;
    // Rounding may have carried into the smallest normal exponent.
    power2 = mantissa >= (u64{1} << EXPLICIT) ? 1 : 0;
    return BiasedFp{mantissa, power2};
  }

  // An exact halfway product (nothing below the kept bits, the bit below the
  // result set and nothing further) rounds to even, not up.
  if (lo <= 1 && q >= F::MIN_EXPONENT_ROUND_TO_EVEN && q <= F::MAX_EXPONENT_ROUND_TO_EVEN &&
      (mantissa & 3) == 1 && (mantissa << shift) == hi) {
    mantissa &= ~u64{1};
  }

  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (u64{2} << EXPLICIT)) {
    mantissa = u64{1} << EXPLICIT;
    power2 += 1;
  }
  mantissa &= ~(u64{1} << EXPLICIT);
  if (power2 >= F::INFINITE_POWER) return fp_inf;
  return BiasedFp{mantissa, power2};
}

}  // namespace vela::core::num::dec2flt::lemire
