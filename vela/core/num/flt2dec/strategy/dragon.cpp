// Dragon digit generation on 1280-bit integers: the value and its rounding
// interval are scaled to integers so that every digit and every comparison is
// exact.
#include "vela/core/num/flt2dec/strategy/dragon.h"

#include "vela/core/num/bignum_pow10.h"
#include "vela/core/num/flt2dec/assert.h"
#include "vela/core/num/flt2dec/estimator.h"

namespace vela::core::num::flt2dec::strategy::dragon {

using detail::checked_index;
using estimator::estimate_scaling_factor;

const u32 POW10[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
const u32 TWOPOW10[10] = {2,      20,      200,      2000,      20000,
                          200000, 2000000, 20000000, 200000000, 2000000000};

Big32x40& mul_pow10(Big32x40& x, usize n) {
  // Below 8 one small multiplication does it, without the final shift.
  if (n < 8) return x.mul_small(POW10[n & 7]);
  // Multiply by the odd part 5^n, then shift in 2^n: the intermediate
  // products stay smaller.
  if (n & 7) x.mul_small(POW10[n & 7] >> (n & 7));
  if (n & 8) x.mul_small(POW10[8] >> 8);
  if (n & 16) x.mul_digits(bignum::pow10::POW5TO16, 2);
  if (n & 32) x.mul_digits(bignum::pow10::POW5TO32, 3);
  if (n & 64) x.mul_digits(bignum::pow10::POW5TO64, 5);
  if (n & 128) x.mul_digits(bignum::pow10::POW5TO128, 10);
  if (n & 256) x.mul_digits(bignum::pow10::POW5TO256, 19);
  return x.mul_pow2(n);
}

namespace {

// x / (2 * 10^n), by 10^9 at a time and a last division by 2 * 10^rest.
Big32x40& div_2pow10(Big32x40& x, usize n) {
  constexpr usize LARGEST = 9;
  while (n > LARGEST) {
    x.div_rem_small(POW10[LARGEST]);
    n -= LARGEST;
  }
  x.div_rem_small(TWOPOW10[n]);
  return x;
}

// The next digit: mant / scale for mant < 10 * scale, by subtracting the
// scale multiples 8, 4, 2 and 1 where possible. mant keeps the remainder.
inline u8 next_digit(Big32x40& mant, const Big32x40& scale, const Big32x40& scale2,
                     const Big32x40& scale4, const Big32x40& scale8) {
  u8 d = 0;
  if (mant >= scale8) {
    mant.sub(scale8);
    d += 8;
  }
  if (mant >= scale4) {
    mant.sub(scale4);
    d += 4;
  }
  if (mant >= scale2) {
    mant.sub(scale2);
    d += 2;
  }
  if (mant >= scale) {
    mant.sub(scale);
    d += 1;
  }
  return d;
}

}  // namespace

Digits format_shortest(const Decoded& d, MutSlice<u8> out) {
  VELA_FLT_ASSERT(d.mant > 0, "d.mant > 0");
  VELA_FLT_ASSERT(d.minus > 0, "d.minus > 0");
  VELA_FLT_ASSERT(d.plus > 0, "d.plus > 0");
  VELA_FLT_ASSERT(d.mant + d.plus >= d.mant, "d.mant.checked_add(d.plus).is_some()");
  VELA_FLT_ASSERT(d.mant >= d.minus, "d.mant.checked_sub(d.minus).is_some()");
  VELA_FLT_ASSERT(out.len() >= MAX_SIG_DIGITS, "buf.len() >= MAX_SIG_DIGITS");

  u8* buf = out.data();
  usize buflen = out.len();

  // "Below" a bound means reaching it when the bounds are inclusive.
  auto below = [&](const Big32x40& a, const Big32x40& b) {
    int c = a.cmp(b);
    return d.inclusive ? c <= 0 : c < 0;
  };

  i16 k = estimate_scaling_factor(d.mant + d.plus, d.exp);

  // mant / scale is the value; minus / scale and plus / scale the distances
  // to the interval ends.
  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 minus = Big32x40::from_u64(d.minus);
  Big32x40 plus = Big32x40::from_u64(d.plus);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(static_cast<usize>(-d.exp));
  } else {
    mant.mul_pow2(static_cast<usize>(d.exp));
    minus.mul_pow2(static_cast<usize>(d.exp));
    plus.mul_pow2(static_cast<usize>(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, static_cast<usize>(k));
  } else {
    mul_pow10(mant, static_cast<usize>(-k));
    mul_pow10(minus, static_cast<usize>(-k));
    mul_pow10(plus, static_cast<usize>(-k));
  }

  // Fix the estimate: afterwards the upper end lies in [0.1, 1) of scale,
  // and the first digit is produced from mant * 10.
  {
    int c = scale.cmp_sum(mant, plus);
    if (d.inclusive ? c <= 0 : c < 0) {
      k += 1;
    } else {
      mant.mul_small(10);
      minus.mul_small(10);
      plus.mul_small(10);
    }
  }

  Big32x40 scale2 = scale;
  scale2.mul_pow2(1);
  Big32x40 scale4 = scale;
  scale4.mul_pow2(2);
  Big32x40 scale8 = scale;
  scale8.mul_pow2(3);

  bool down, up;
  usize i = 0;
  while (true) {
    u8 digit = next_digit(mant, scale, scale2, scale4, scale8);
    buf[checked_index(i, buflen)] = static_cast<u8>('0' + digit);
    i += 1;

    // Stop once the digits so far, or the digits with the last one raised,
    // lie inside the interval.
    down = below(mant, minus);
    int c = scale.cmp_sum(mant, plus);
    up = d.inclusive ? c <= 0 : c < 0;
    if (down || up) break;

    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  // Round up when only the raised form is inside, or when both are and the
  // raised one is at least as close.
  if (up && (!down || mant.mul_pow2(1) >= scale)) {
    u8 c = round_up(MutSlice<u8>(buf, i));
    if (c != 0) {
      buf[checked_index(i, buflen)] = c;
      i += 1;
      k += 1;
    }
  }
  return Digits{i, k};
}

Digits format_exact(const Decoded& d, MutSlice<u8> out, i16 limit) {
  VELA_FLT_ASSERT(d.mant > 0, "d.mant > 0");
  VELA_FLT_ASSERT(d.minus > 0, "d.minus > 0");
  VELA_FLT_ASSERT(d.plus > 0, "d.plus > 0");
  VELA_FLT_ASSERT(d.mant + d.plus >= d.mant, "d.mant.checked_add(d.plus).is_some()");
  VELA_FLT_ASSERT(d.mant >= d.minus, "d.mant.checked_sub(d.minus).is_some()");

  u8* buf = out.data();
  usize buflen = out.len();

  i16 k = estimate_scaling_factor(d.mant, d.exp);

  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(static_cast<usize>(-d.exp));
  } else {
    mant.mul_pow2(static_cast<usize>(d.exp));
  }
  if (k >= 0) {
    mul_pow10(scale, static_cast<usize>(k));
  } else {
    mul_pow10(mant, static_cast<usize>(-k));
  }

  // Fix the estimate with the value rounded at the last requested digit, so
  // that a value that rounds up to the next power of ten gets its exponent.
  {
    Big32x40 rounded = scale;
    div_2pow10(rounded, buflen);
    rounded.add(mant);
    if (rounded >= scale) {
      k += 1;
    } else {
      mant.mul_small(10);
    }
  }

  // Digits at or above 10^limit only.
  usize len;
  if (k < limit) {
    len = 0;
  } else if (static_cast<usize>(static_cast<int>(k) - static_cast<int>(limit)) < buflen) {
    len = static_cast<usize>(static_cast<int>(k) - static_cast<int>(limit));
  } else {
    len = buflen;
  }

  if (len > 0) {
    Big32x40 scale2 = scale;
    scale2.mul_pow2(1);
    Big32x40 scale4 = scale;
    scale4.mul_pow2(2);
    Big32x40 scale8 = scale;
    scale8.mul_pow2(3);

    for (usize i = 0; i < len; i++) {
      if (mant.is_zero()) {
        // The rest is exactly zero: no rounding needed.
        for (usize j = i; j < len; j++) buf[j] = '0';
        return Digits{len, k};
      }
      u8 digit = next_digit(mant, scale, scale2, scale4, scale8);
      buf[i] = static_cast<u8>('0' + digit);
      mant.mul_small(10);
    }
  }

  // Round half to even on what is left (mant is ten times the remainder);
  // an exact half with no digit produced rounds down to zero.
  int order = mant.cmp(scale.mul_small(5));
  if (order > 0 || (order == 0 && len > 0 && (buf[len - 1] & 1) == 1)) {
    u8 c = round_up(MutSlice<u8>(buf, len));
    if (c != 0) {
      k += 1;
      if (k > limit && len < buflen) {
        buf[len] = c;
        len += 1;
      }
    }
  }
  return Digits{len, k};
}

}  // namespace vela::core::num::flt2dec::strategy::dragon
