// Grisu digit generation with the widened safe interval for shortest digits
// and error tracking for exactly rounded digits.
#include "vela/core/num/flt2dec/strategy/grisu.h"

#include "vela/core/num/flt2dec/assert.h"
#include "vela/core/num/flt2dec/internal.h"
#include "vela/core/num/flt2dec/strategy/dragon.h"

namespace vela::core::num::flt2dec::strategy::grisu {

using detail::checked_index;
using diy_float::Fp;

namespace {

inline Pow10Kappa max_pow10_impl(u32 x) {
  constexpr u32 X4 = 10000, X8 = 100000000;
  if (x < X4) {
    if (x < 10) return {0, 1};
    if (x < 100) return {1, 10};
    if (x < 1000) return {2, 100};
    return {3, 1000};
  }
  if (x < X8) {
    if (x < 100000) return {4, 10000};
    if (x < 1000000) return {5, 100000};
    if (x < 10000000) return {6, 1000000};
    return {7, 10000000};
  }
  if (x < 1000000000) return {8, 100000000};
  return {9, 1000000000};
}

// x / 10^kappa and x % 10^kappa with constant divisors, which compile to
// multiplications instead of a division per digit.
inline u32 div_pow10(u32 x, unsigned kappa, u32& rem) {
  u32 q;
  switch (kappa) {
#define VELA_CASE(k, p) \
  case k:               \
    q = x / p;          \
    rem = x % p;        \
    return q;
    VELA_CASE(0, 1u)
    VELA_CASE(1, 10u)
    VELA_CASE(2, 100u)
    VELA_CASE(3, 1000u)
    VELA_CASE(4, 10000u)
    VELA_CASE(5, 100000u)
    VELA_CASE(6, 1000000u)
    VELA_CASE(7, 10000000u)
    VELA_CASE(8, 100000000u)
#undef VELA_CASE
    default:
      q = x / 1000000000u;
      rem = x % 1000000000u;
      return q;
  }
}

// Moves the last digit of buf[0..len) down while that brings the result
// closer to the exact value and keeps it inside the safe interval, then checks
// that the choice is provably right despite the one-unit uncertainty of the
// scaled values.
//
// All quantities are in units of 2^-E (scaled by `ulp` in the fraction
// phase): `remainder` is plus1 minus the digits so far, `threshold` the width
// of the widened interval, `plus1v` the distance of plus1 from the value,
// `ten_kappa` the weight of the last digit.
inline Option<Digits> round_and_weed(u8* buf, usize len, i16 exp, u64 remainder, u64 threshold,
                                     u64 plus1v, u64 ten_kappa, u64 ulp) {
  u64 plus1v_down = plus1v + ulp;  // plus1 - (v - 1 ulp)
  u64 plus1v_up = plus1v - ulp;    // plus1 - (v + 1 ulp)

  // Walk the candidate towards the value from above; the true value lies
  // somewhere in (v - 1 ulp, v + 1 ulp), so compare against its upper end.
  u64 plus1w = remainder;
  {
    u8& last = buf[len - 1];
    while (
        plus1w < plus1v_up && threshold - plus1w >= ten_kappa &&
        (plus1w + ten_kappa < plus1v_up || plus1v_up - plus1w >= plus1w + ten_kappa - plus1v_up)) {
      last -= 1;
      plus1w += ten_kappa;
    }
  }

  // If the lower end of the value's uncertainty would still have wanted
  // another step, the choice depends on the unknown error: give up.
  if (plus1w < plus1v_down && threshold - plus1w >= ten_kappa &&
      (plus1w + ten_kappa < plus1v_down ||
       plus1v_down - plus1w >= plus1w + ten_kappa - plus1v_down)) {
    return None;
  }

  // The candidate must lie safely inside the interval, with room for the
  // error of the scaled bounds.
  if (2 * ulp <= plus1w && plus1w <= threshold - 4 * ulp) return Digits{len, exp};
  return None;
}

[[gnu::always_inline]] inline Option<Digits> shortest_opt(const Decoded& d, MutSlice<u8> out) {
  VELA_FLT_ASSERT(d.mant > 0, "d.mant > 0");
  VELA_FLT_ASSERT(d.minus > 0, "d.minus > 0");
  VELA_FLT_ASSERT(d.plus > 0, "d.plus > 0");
  VELA_FLT_ASSERT(d.mant + d.plus >= d.mant, "d.mant.checked_add(d.plus).is_some()");
  VELA_FLT_ASSERT(d.mant >= d.minus, "d.mant.checked_sub(d.minus).is_some()");
  VELA_FLT_ASSERT(out.len() >= MAX_SIG_DIGITS, "buf.len() >= MAX_SIG_DIGITS");
  VELA_FLT_ASSERT(d.mant + d.plus < (u64{1} << 61), "d.mant + d.plus < (1 << 61)");

  u8* buf = out.data();
  usize buflen = out.len();

  // The upper bound is normalized; the value and the lower bound share its
  // exponent so that their differences stay exact.
  Fp plus = Fp{d.mant + d.plus, d.exp}.normalize();
  Fp minus = Fp{d.mant - d.minus, d.exp}.normalize_to(plus.e);
  Fp v = Fp{d.mant, d.exp}.normalize_to(plus.e);

  CachedPower cp =
      cached_power(static_cast<i16>(ALPHA - plus.e - 64), static_cast<i16>(GAMMA - plus.e - 64));
  i16 minusk = cp.k;
  plus = plus.mul(cp.fp);
  minus = minus.mul(cp.fp);
  v = v.mul(cp.fp);

  // Each scaled value may be off by one unit; widen the interval by that
  // unit on both sides and prove the result later.
  u64 plus1 = plus.f + 1;
  u64 minus1 = minus.f - 1;
  unsigned e = static_cast<unsigned>(-plus.e);
  u64 frac_mask = (u64{1} << e) - 1;

  u32 plus1int = static_cast<u32>(plus1 >> e);
  u64 plus1frac = plus1 & frac_mask;

  Pow10Kappa mk = max_pow10_impl(plus1int);
  usize i = 0;
  i16 exp = static_cast<i16>(static_cast<int>(mk.kappa) - minusk + 1);

  u64 delta1 = plus1 - minus1;
  u64 delta1frac = delta1 & frac_mask;

  // Integral digits, stopping as soon as the rest fits inside the interval.
  static constexpr u32 POW10[10] = {1,      10,      100,      1000,      10000,
                                    100000, 1000000, 10000000, 100000000, 1000000000};
  u32 remainder = plus1int;
  for (int kappa = mk.kappa; kappa >= 0; kappa--) {
    u32 r;
    u32 q = div_pow10(remainder, static_cast<unsigned>(kappa), r);
    buf[checked_index(i, buflen)] = static_cast<u8>('0' + q);
    i += 1;
    u64 plus1rem = (static_cast<u64>(r) << e) + plus1frac;
    if (plus1rem < delta1) {
      return round_and_weed(buf, i, exp, plus1rem, delta1, plus1 - v.f,
                            static_cast<u64>(POW10[kappa]) << e, 1);
    }
    remainder = r;
  }

  // Fraction digits: scale the remainder, the threshold and the error unit
  // by ten per digit.
  u64 frem = plus1frac;
  u64 threshold = delta1frac;
  u64 ulp = 1;
  while (true) {
    frem *= 10;
    threshold *= 10;
    ulp *= 10;
    u64 q = frem >> e;
    u64 r = frem & frac_mask;
    buf[checked_index(i, buflen)] = static_cast<u8>('0' + q);
    i += 1;
    if (r < threshold) {
      return round_and_weed(buf, i, exp, r, threshold, (plus1 - v.f) * ulp, u64{1} << e, ulp);
    }
    frem = r;
  }
}

// Accepts, rounds up or rejects the digits buf[0..len) given the remainder
// below the last digit, the last digit's weight and the accumulated error.
inline Option<Digits> possibly_round(u8* buf, usize buflen, usize len, i16 exp, i16 limit,
                                     u64 remainder, u64 ten_kappa, u64 ulp) {
  if (ulp >= ten_kappa) return None;
  if (ten_kappa - ulp <= ulp) return None;

  // Even with the error added, the remainder stays below half a unit: keep.
  if (ten_kappa - remainder > remainder && ten_kappa - 2 * remainder >= 2 * ulp) {
    return Digits{len, exp};
  }

  // Even with the error removed, the remainder is at least half a unit:
  // round up.
  if (remainder > ulp && ten_kappa - (remainder - ulp) <= remainder - ulp) {
    u8 c = round_up(MutSlice<u8>(buf, len));
    if (c != 0) {
      // "99..9" became "10..0": one more integral digit.
      exp += 1;
      if (exp > limit && len < buflen) {
        buf[len] = c;
        len += 1;
      }
    }
    return Digits{len, exp};
  }

  // Too close to the halfway point (or exactly on it): undecidable here.
  return None;
}

[[gnu::always_inline]] inline Option<Digits> exact_opt(const Decoded& d, MutSlice<u8> out,
                                                       i16 limit) {
  VELA_FLT_ASSERT(d.mant > 0, "d.mant > 0");
  VELA_FLT_ASSERT(d.mant < (u64{1} << 61), "d.mant < (1 << 61)");
  VELA_FLT_ASSERT(!out.is_empty(), "!buf.is_empty()");

  u8* buf = out.data();
  usize buflen = out.len();

  Fp v = Fp{d.mant, d.exp}.normalize();
  CachedPower cp =
      cached_power(static_cast<i16>(ALPHA - v.e - 64), static_cast<i16>(GAMMA - v.e - 64));
  i16 minusk = cp.k;
  v = v.mul(cp.fp);

  unsigned e = static_cast<unsigned>(-v.e);
  u64 frac_mask = (u64{1} << e) - 1;
  u32 vint = static_cast<u32>(v.f >> e);
  u64 vfrac = v.f & frac_mask;

  static constexpr u32 POW10_UP_TO_9[10] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};

  // Without a fraction the integral part alone must supply every digit.
  usize requested = buflen;
  if (vfrac == 0 && (requested >= 11 || vint < POW10_UP_TO_9[requested - 1])) return None;

  u64 err = 1;
  Pow10Kappa mk = max_pow10_impl(vint);
  usize i = 0;
  i16 exp = static_cast<i16>(static_cast<int>(mk.kappa) - minusk + 1);

  usize len;
  if (exp <= limit) {
    // No digit lies at or above the limit; only the rounding may produce one.
    return possibly_round(buf, buflen, 0, exp, limit, v.f / 10, static_cast<u64>(mk.ten_kappa) << e,
                          err << e);
  } else if (static_cast<usize>(static_cast<int>(exp) - static_cast<int>(limit)) < buflen) {
    len = static_cast<usize>(static_cast<int>(exp) - static_cast<int>(limit));
  } else {
    len = buflen;
  }

  u32 remainder = vint;
  for (int kappa = mk.kappa; kappa >= 0; kappa--) {
    u32 r;
    u32 q = div_pow10(remainder, static_cast<unsigned>(kappa), r);
    buf[i] = static_cast<u8>('0' + q);
    i += 1;
    if (i == len) {
      u64 vrem = (static_cast<u64>(r) << e) + vfrac;
      return possibly_round(buf, buflen, len, exp, limit, vrem,
                            static_cast<u64>(POW10_UP_TO_9[kappa]) << e, err << e);
    }
    remainder = r;
  }

  // Fraction digits while the error stays below half a unit of the last one.
  u64 frem = vfrac;
  u64 maxerr = u64{1} << (e - 1);
  while (err < maxerr) {
    frem *= 10;
    err *= 10;
    u64 q = frem >> e;
    u64 r = frem & frac_mask;
    buf[i] = static_cast<u8>('0' + q);
    i += 1;
    if (i == len) return possibly_round(buf, buflen, len, exp, limit, r, u64{1} << e, err);
    frem = r;
  }
  return None;
}

}  // namespace

Pow10Kappa max_pow10_no_more_than(u32 x) {
  VELA_FLT_ASSERT(x > 0, "x > 0");
  return max_pow10_impl(x);
}

Option<Digits> format_shortest_opt(const Decoded& d, MutSlice<u8> buf) {
  return shortest_opt(d, buf);
}

Option<Digits> format_exact_opt(const Decoded& d, MutSlice<u8> buf, i16 limit) {
  return exact_opt(d, buf, limit);
}

Digits format_shortest(const Decoded& d, MutSlice<u8> buf) {
  return internal::reference_shortest_digits(d, buf);
}

Digits format_exact(const Decoded& d, MutSlice<u8> buf, i16 limit) {
  return internal::exact_digits(d, buf, limit);
}

}  // namespace vela::core::num::flt2dec::strategy::grisu

namespace vela::core::num::flt2dec::internal {

Digits reference_shortest_digits(const Decoded& d, MutSlice<u8> buf) {
  Option<Digits> r = strategy::grisu::shortest_opt(d, buf);
  if (__builtin_expect(r.is_some(), 1)) return *r;
  return strategy::dragon::format_shortest(d, buf);
}

Digits exact_digits(const Decoded& d, MutSlice<u8> buf, i16 limit) {
  Option<Digits> r = strategy::grisu::exact_opt(d, buf, limit);
  if (__builtin_expect(r.is_some(), 1)) return *r;
  return strategy::dragon::format_exact(d, buf, limit);
}

}  // namespace vela::core::num::flt2dec::internal
