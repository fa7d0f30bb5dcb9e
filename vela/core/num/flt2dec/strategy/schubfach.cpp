// Shortest digits from three products rounded to odd.
//
// With the value v = cb * 2^e2 and the interval ends cbl * 2^e2 and cbr * 2^e2 (cb = 4c and
// the ends at 4c -+ 2, or 4c - 1 below a power of two, whose lower neighbour is closer), k is
// chosen so that the interval is between 10^k and 10^(k+1) wide. Scaled by 10^-k and by 4,
// the three points become reals X, XL and XR; the candidates are multiples of 4 and the
// midpoint between two of them is 2 more, so only comparisons of these reals with even
// integers are needed. Such a comparison is exact on floor(X) with the lowest bit set when X
// is not an integer ("round to odd"), which is what `scaled` computes.
#include "vela/core/num/flt2dec/strategy/schubfach.h"

#include <cstring>

#include "vela/core/num/flt2dec/internal.h"

namespace vela::core::num::flt2dec::strategy::schubfach {

namespace {

// floor(e * log10 2), floor(log10(3/4 * 2^e)) and floor(k * log2 10), exact over the
// exponents used here (checked by the table generator).
constexpr int floor_log10_pow2(int e) {
  return (e * 315653) >> 20;
}
constexpr int floor_log10_three_quarters_pow2(int e) {
  return (e * 315653 - 131237) >> 20;
}
constexpr int floor_log2_pow10(int k) {
  return (k * 1741647) >> 19;
}

// 5^0 ... 5^27, the powers that fit 64 bits.
struct Pow5 {
  u64 v[28];
  constexpr Pow5() : v() {
    v[0] = 1;
    for (int i = 1; i < 28; ++i) v[i] = v[i - 1] * 5;
  }
};
constexpr Pow5 POW5;

// The scaling of one value: the table entry for k and the shift h that puts the two bits of
// the factor 4 and the binary exponent into the multiplier.
struct Scale {
  u64 hi;
  u64 lo;
  int h;
  int k;
  bool exact;
};

// Whether X = cbx * 2^(e2+2) * 10^-k is an integer when the product cannot say: for k > 0 it is
// cbx * 2^(e2+2-k) / 5^k with e2 + 2 > k, so exactly when 5^k divides cbx. For k < 0 with an
// inexact entry (k below -55) the power of two in X is at most 2^-127, more than a value of 57
// bits can make up, so X is never an integer.
inline bool product_is_integer(const Scale& s, u64 cbx) {
  return s.k > 0 && s.k < 28 && cbx % POW5.v[s.k] == 0;
}

// floor(X) | (X is not an integer) from the 128-bit significand. The approximation exceeds X
// by less than cbx * 2^h / 2^128 < 2^-68, so a non-zero high fraction word proves X a non-
// integer with the same floor. Returns false when that word is zero and X may lie just below
// an integer.
inline bool scaled_wide(const Scale& s, u64 cbx, u64& out) {
  const u64 cp = cbx << s.h;
  const u128 low = static_cast<u128>(s.lo) * cp;
  const u128 mid = static_cast<u128>(s.hi) * cp + static_cast<u64>(low >> 64);
  const u64 integer = static_cast<u64>(mid >> 64);
  if (__builtin_expect(static_cast<u64>(mid) != 0, 1)) {
    out = integer | 1;
    return true;
  }
  if (s.exact) {
    out = integer | (static_cast<u64>(low) != 0);
    return true;
  }
  if (product_is_integer(s, cbx)) {
    out = integer;
    return true;
  }
  return false;
}

// The same from the high word alone, rounded up, for values below 2^28 (so cp < 2^32): the
// approximation exceeds X by less than cp / 2^64, so a fraction of at least cp units proves
// X a non-integer. Otherwise the wide product decides.
inline bool scaled_narrow(const Scale& s, u64 cbx, u64& out) {
  const u64 cp = cbx << s.h;
  const u64 g = s.hi + (s.lo != 0);
  const u128 p = static_cast<u128>(g) * cp;
  const u64 integer = static_cast<u64>(p >> 64);
  const u64 frac = static_cast<u64>(p);
  if (__builtin_expect(frac >= cp, 1)) {
    out = integer | 1;
    return true;
  }
  if (s.exact && s.lo == 0) {
    out = integer | (frac != 0);
    return true;
  }
  return scaled_wide(s, cbx, out);
}

// x / 10, by the multiplication a compiler would use, spelled out so that it is one.
inline u64 div10(u64 x) {
  return static_cast<u64>((static_cast<u128>(x) * 0xCCCCCCCCCCCCCCCDull) >> 67);
}

// Removes the trailing zeros of v (non-zero), adding them to e10.
__attribute__((noinline)) void strip_zeros(u64& v, int& e10) {
  while (v % 10000 == 0) {
    v /= 10000;
    e10 += 4;
  }
  if (v % 100 == 0) {
    v /= 100;
    e10 += 2;
  }
  if (v % 10 == 0) {
    v = div10(v);
    e10 += 1;
  }
}

template <bool Narrow>
[[gnu::always_inline]] inline bool to_decimal(const Decoded& d, internal::Decimal& result) {
  // The interval in units of 2^e2, two bits finer than the value's own spacing.
  u64 cb, cbl, cbr;
  int e2, k;
  if (d.plus == 1) {
    cb = d.mant << 1;
    cbl = cb - 2;
    e2 = d.exp - 1;
    k = floor_log10_pow2(e2 + 2);
  } else {
    cb = d.mant;
    cbl = cb - 1;
    e2 = d.exp;
    k = floor_log10_three_quarters_pow2(e2 + 2);
  }
  cbr = cb + 2;

  const u64* entry = SCALED_POW10[k - SCALED_POW10_K_MIN];
  Scale s{entry[0], entry[1], e2 + 3 + floor_log2_pow10(-k), k,
          k <= 0 && k >= SCALED_POW10_EXACT_K_MIN};
  u64 vb, vbl, vbr;
  if constexpr (Narrow) {
    if (!scaled_narrow(s, cb, vb) || !scaled_narrow(s, cbl, vbl) || !scaled_narrow(s, cbr, vbr))
      return false;
  } else {
    if (!scaled_wide(s, cb, vb) || !scaled_wide(s, cbl, vbl) || !scaled_wide(s, cbr, vbr))
      return false;
  }

  // Ends excluded: a candidate must be strictly inside, one more than the end's rounding.
  const u64 out = d.inclusive ? 0 : 1;
  const u64 sv = vb >> 2;  // floor(v * 10^-k)

  // One digit shorter: at most one multiple of 10 fits an interval narrower than 10 units,
  // and only the two around the value can be it.
  const u64 sp = div10(sv);
  const u64 sp10 = sp * 10;
  const u64 tp10 = sp10 + 10;
  bool upin = vbl + out <= sp10 << 2;
  bool wpin = (tp10 << 2) + out <= vbr;
  if (upin != wpin) {
    u64 v = upin ? sp : sp + 1;
    int e10 = k + 1;
    if (v % 10 == 0) strip_zeros(v, e10);
    result = internal::Decimal{v, e10};
    return true;
  }

  // Otherwise the candidates below and above the value: at least one of them is inside an
  // interval at least one unit wide; when both are, the closer one, and the upper one on an
  // exact tie (the value at the midpoint 4 * sv + 2). Neither is a multiple of 10: that one
  // would have been found above.
  u64 tv = sv + 1;
  bool uin = vbl + out <= sv << 2;
  bool win = (tv << 2) + out <= vbr;
  result = internal::Decimal{uin != win ? (uin ? sv : tv) : (vb < (sv << 2) + 2 ? sv : tv), k};
  return true;
}

}  // namespace

Option<Digits> format_shortest_opt(const Decoded& d, MutSlice<u8> buf) {
  if (buf.len() < MAX_SIG_DIGITS) return None;
  internal::Decimal r;
  if (!internal::shortest_decimal(d, r)) return None;
  return internal::decimal_to_digits(r, buf.data());
}

Digits format_shortest(const Decoded& d, MutSlice<u8> buf) {
  return internal::shortest_digits(d, buf);
}

}  // namespace vela::core::num::flt2dec::strategy::schubfach

namespace vela::core::num::flt2dec::internal {

bool shortest_decimal(const Decoded& d, Decimal& result) {
  // Only the records a float decodes into: the ordinary one and the one of a power of two.
  if (__builtin_expect(
          d.minus != 1 || (d.plus != 1 && d.plus != 2) || d.mant < 2 || d.mant >= (u64{1} << 56),
          0))
    return false;
  int e2 = d.plus == 1 ? d.exp - 1 : d.exp;
  if (__builtin_expect(e2 < -1076 || e2 > 969, 0)) return false;
  if (d.mant < (u64{1} << 26)) return strategy::schubfach::to_decimal<true>(d, result);
  return strategy::schubfach::to_decimal<false>(d, result);
}

Digits shortest_digits(const Decoded& d, MutSlice<u8> buf) {
  Decimal r;
  if (__builtin_expect(shortest_decimal(d, r), 1)) return decimal_to_digits(r, buf.data());
  return reference_shortest_digits(d, buf);
}

}  // namespace vela::core::num::flt2dec::internal
