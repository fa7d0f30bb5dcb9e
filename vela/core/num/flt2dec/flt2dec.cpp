// Assembly of digit strings into rendered numbers, and the four renderings
// of a decoded float.
#include "vela/core/num/flt2dec/flt2dec.h"

#include <cstring>
#include <new>

#include "vela/core/num/flt2dec/assert.h"
#include "vela/core/num/flt2dec/internal.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/num/pow10.h"

namespace vela::core::num::flt2dec {

namespace {

using decoder::FullDecodedKind;
using internal::Decimal;

// Constructs a part in the uninitialized parts storage.
inline void put(Part* parts, usize i, Part value) {
  ::new (static_cast<void*>(parts + i)) Part(value);
}

inline Slice<u8> text(const char* s, usize n) {
  return Slice<u8>(reinterpret_cast<const u8*>(s), n);
}

// The class is tested before the sign bit, so a NaN whose sign bit is set still gets no sign,
// while negative zero and negative infinity do get "-".
inline Str sign_text(Sign sign, FullDecodedKind kind, bool negative) {
  if (kind == FullDecodedKind::Nan) return Str("", 0);
  if (negative) return Str("-", 1);
  return sign == Sign::MinusPlus ? Str("+", 1) : Str("", 0);
}

// Zero in fixed notation with frac_digits fraction digits.
inline Slice<Part> zero_fixed(usize frac_digits, Part* parts) {
  // One zero run covers any number of fraction digits, so two parts are enough.
  if (frac_digits > 0) {
    put(parts, 0, Part::copy(text("0.", 2)));
    put(parts, 1, Part::zero(frac_digits));
    return Slice<Part>(parts, 2);
  }
  put(parts, 0, Part::copy(text("0", 1)));
  return Slice<Part>(parts, 1);
}

// The parts of the non-finite classes, or an empty slice for the others.
inline Slice<Part> special(FullDecodedKind kind, Part* parts) {
  if (kind == FullDecodedKind::Nan) {
    put(parts, 0, Part::copy(text("NaN", 3)));
    return Slice<Part>(parts, 1);
  }
  // Every kind other than Nan ends here, so callers must pass just Nan or Infinite, as the
  // switches below do.
  put(parts, 0, Part::copy(text("inf", 3)));
  return Slice<Part>(parts, 1);
}

// Picks one of three layouts by where the decimal point falls: before the n digits (exp <= 0),
// among them (exp < n), or at or after their end. Each layout fills at most four parts. The digits
// are referred to in place, so buf must outlive the returned slice.
inline Slice<Part> dec_str(const u8* buf, usize n, i16 exp, usize frac_digits, Part* parts) {
  if (exp <= 0) {
    // 0.000ddd
    usize minus_exp = static_cast<usize>(-static_cast<int>(exp));
    put(parts, 0, Part::copy(text("0.", 2)));
    put(parts, 1, Part::zero(minus_exp));
    put(parts, 2, Part::copy(Slice<u8>(buf, n)));
    // The first test keeps the unsigned subtraction from wrapping. Digits "123" with exp -2
    // already fill five fraction places, so frac_digits = 7 adds two zeros: 0.0012300.
    if (frac_digits > n && frac_digits - n > minus_exp) {
      put(parts, 3, Part::zero((frac_digits - n) - minus_exp));
      return Slice<Part>(parts, 4);
    }
    return Slice<Part>(parts, 3);
  }
  usize e = static_cast<usize>(exp);
  if (e < n) {
    // ddd.ddd
    put(parts, 0, Part::copy(Slice<u8>(buf, e)));
    put(parts, 1, Part::copy(text(".", 1)));
    put(parts, 2, Part::copy(Slice<u8>(buf + e, n - e)));
    if (frac_digits > n - e) {
      put(parts, 3, Part::zero(frac_digits - (n - e)));
      return Slice<Part>(parts, 4);
    }
    return Slice<Part>(parts, 3);
  }
  // ddd000, with a zero fraction when one is wanted
  put(parts, 0, Part::copy(Slice<u8>(buf, n)));
  // This run is empty when the point falls right after the last digit, as for "123" with exp 3.
  put(parts, 1, Part::zero(e - n));
  if (frac_digits > 0) {
    put(parts, 2, Part::copy(text(".", 1)));
    put(parts, 3, Part::zero(frac_digits));
    return Slice<Part>(parts, 4);
  }
  return Slice<Part>(parts, 2);
}

inline Slice<Part> exp_str(const u8* buf, usize n, i16 exp, usize min_ndigits, bool upper,
                           Part* parts) {
  usize i = 0;
  put(parts, i++, Part::copy(Slice<u8>(buf, 1)));
  // A single digit still gets a point when more digits are asked for: n = 1 with min_ndigits = 3
  // gives "1", ".", an empty copy and two zeros. With every optional part present the count
  // reaches six, the size the callers check for.
  if (n > 1 || min_ndigits > 1) {
    put(parts, i++, Part::copy(text(".", 1)));
    put(parts, i++, Part::copy(Slice<u8>(buf + 1, n - 1)));
    if (min_ndigits > n) put(parts, i++, Part::zero(min_ndigits - n));
  }
  // 0.1234 x 10^exp = 1.234 x 10^(exp-1)
  int x = static_cast<int>(exp) - 1;
  // A Num part is built from an unsigned value, so the minus sign travels with the letter.
  if (x < 0) {
    put(parts, i++, Part::copy(upper ? text("E-", 2) : text("e-", 2)));
    put(parts, i++, Part::num(static_cast<u16>(-x)));
  } else {
    put(parts, i++, Part::copy(upper ? text("E", 1) : text("e", 1)));
    put(parts, i++, Part::num(static_cast<u16>(x)));
  }
  return Slice<Part>(parts, i);
}

using core::fmt::detail::dec_8;
using core::fmt::detail::dec_u32;
using core::fmt::detail::put_dec_pair;

// The digits of v (0 < v < 10^17) ending just before `end`: eight at a time while more than
// eight remain, so that a 17-digit significand takes two eight-digit steps and one digit.
[[gnu::always_inline]] inline void put_decimal(char* end, u64 v) {
  // Works from the right. For 12345678901234567 the low group is 01234567 and hi is 123456789,
  // which splits again into 23456789 and top = 1. The low groups have to keep their leading zeros,
  // since they stand in the middle of the number.
  if (v >= 100000000) {
    u64 hi = v / 100000000;
    dec_8(static_cast<u32>(v - hi * 100000000), end - 8);
    end -= 8;
    if (hi >= 100000000) {
      u32 top = static_cast<u32>(hi / 100000000);
      dec_8(static_cast<u32>(hi - u64{top} * 100000000), end - 8);
      end[-9] = static_cast<char>('0' + top);
      return;
    }
    v = hi;
  }
  // Here v is below 10^8, either from the start or after the low eight digits were split off, so
  // the cast to 32 bits keeps its value.
  dec_u32(static_cast<u32>(v), end);
}

// The number of decimal digits of v (0 < v < 10^17).
inline usize decimal_length(u64 v) {
  // floor(bits * log10 2) is the digit count or one less.
  unsigned bits = 64 - static_cast<unsigned>(__builtin_clzll(v));
  // Both 999 and 1000 have 10 bits and give guess = 3; the comparison with 10^3 then yields 3
  // digits for the first and 4 for the second. Zero is excluded because __builtin_clzll is
  // undefined for it.
  unsigned guess = (bits * 1233) >> 12;
  return guess + (v >= U64_POW10[guess]);
}

// The shortest decimal of a finite value: the generator's, or the reference digits read back
// into a significand when it cannot decide.
inline Decimal shortest(const Decoded& d) {
  Decimal r;
  if (__builtin_expect(internal::shortest_decimal(d, r), 1)) return r;
  u8 digits[MAX_SIG_DIGITS];
  Digits ref = internal::reference_shortest_digits(d, MutSlice<u8>(digits));
  u64 v = 0;
  // At most MAX_SIG_DIGITS digits are read, so v stays below 10^17, the bound that decimal_length
  // and put_decimal rely on.
  for (usize i = 0; i < ref.len; i++) v = v * 10 + (digits[i] - '0');
  // The digits mean 0.ddd * 10^exp while a Decimal holds a whole number, so the exponent drops by
  // the digit count: "123" with exp 1 becomes 123 * 10^-2.
  return Decimal{v, ref.exp - static_cast<int>(ref.len)};
}

inline char* put_zeros(char* p, usize n) {
  ::std::memset(p, '0', n);
  return p + n;
}

// The decimal form of an exponent, as a Num part writes it (the exponents of floats have at
// most three digits; longer ones take the general path).
inline char* put_exponent(char* p, u32 x) {
  if (x < 10) {
    *p = static_cast<char>('0' + x);
    return p + 1;
  }
  if (x < 100) {
    put_dec_pair(p, x);
    return p + 2;
  }
  if (x < 1000) {
    // Divides by 100 with a multiplication, since 5243 / 2^19 is just above 1/100 and the excess
    // is too small to matter below 1000. For 324 it gives 3, leaving 24 for the pair.
    u32 hi = (x * 5243) >> 19;
    *p = static_cast<char>('0' + hi);
    put_dec_pair(p + 1, x - hi * 100);
    return p + 3;
  }
  usize n = decimal_length(x);
  put_decimal(p + n, x);
  return p + n;
}

// Unlike sign_text this does not look at the class of the value, so callers must have settled that
// it is finite. Returns the position after the sign, or p itself when none is written.
inline char* put_sign(char* p, Sign sign, bool negative) {
  if (negative) {
    *p++ = '-';
  } else if (sign == Sign::MinusPlus) {
    *p++ = '+';
  }
  return p;
}

inline void check_digits(Slice<u8> buf) {
  // Emptiness is tested first because the next check reads buf[0].
  VELA_FLT_ASSERT(!buf.is_empty(), "!buf.is_empty()");
  VELA_FLT_ASSERT(buf[0] > '0', "buf[0] > b'0'");
}

}  // namespace

Str determine_sign(Sign sign, const FullDecoded& decoded, bool negative) {
  return sign_text(sign, decoded.kind, negative);
}

u8 round_up(MutSlice<u8> buf) {
  u8* d = buf.data();
  usize n = buf.len();
  usize i = n;
  while (i > 0 && d[i - 1] == '9') i--;
  // The digit before the run of nines can take the carry, so the length stays the same: "129" has
  // i = 2 and becomes "130". The result is the number 0, not the character '0'.
  if (i > 0) {
    // ..x99..9 becomes ..(x+1)00..0
    d[i - 1] += 1;
    for (usize j = i; j < n; j++) d[j] = '0';
    return 0;
  }
  // "999" becomes "100" and returns '0'. The buffer now stands for a value ten times larger in
  // scale, so the caller has to raise its exponent by one.
  if (n > 0) {
    // 99..9 becomes 10..0 and one more zero is due
    d[0] = '1';
    for (usize j = 1; j < n; j++) d[j] = '0';
    return '0';
  }
  // an empty buffer rounds up to 1
  return '1';
}

Slice<Part> digits_to_dec_str(Slice<u8> buf, i16 exp, usize frac_digits, MutSlice<Part> parts) {
  // The checks sit in this entry point and not in dec_str, which the renderings below call
  // directly with digits they have just generated.
  check_digits(buf);
  VELA_FLT_ASSERT(parts.len() >= 4, "parts.len() >= 4");
  return dec_str(buf.data(), buf.len(), exp, frac_digits, parts.data());
}

Slice<Part> digits_to_exp_str(Slice<u8> buf, i16 exp, usize min_ndigits, bool upper,
                              MutSlice<Part> parts) {
  check_digits(buf);
  VELA_FLT_ASSERT(parts.len() >= 6, "parts.len() >= 6");
  return exp_str(buf.data(), buf.len(), exp, min_ndigits, upper, parts.data());
}

Formatted internal::shortest_str(const DecodeResult& v, Sign sign, usize frac_digits,
                                 MutSlice<u8> buf, MutSlice<Part> parts) {
  // Both sizes are checked before the class is looked at, so a buffer that is too short panics for
  // NaN, infinity and zero as well.
  VELA_FLT_ASSERT(parts.len() >= 4, "parts.len() >= 4");
  VELA_FLT_ASSERT(buf.len() >= MAX_SIG_DIGITS, "buf.len() >= MAX_SIG_DIGITS");
  Str s = sign_text(sign, v.full.kind, v.negative);
  Part* p = parts.data();
  switch (v.full.kind) {
    case FullDecodedKind::Nan:
    case FullDecodedKind::Infinite:
      return Formatted{s, special(v.full.kind, p)};
    case FullDecodedKind::Zero:
      return Formatted{s, zero_fixed(frac_digits, p)};
    case FullDecodedKind::Finite:
      break;
  }
  Digits r = internal::shortest_digits(v.full.finite, buf);
  return Formatted{s, dec_str(buf.data(), r.len, r.exp, frac_digits, p)};
}

Formatted internal::shortest_exp_str(const DecodeResult& v, Sign sign, bool upper, MutSlice<u8> buf,
                                     MutSlice<Part> parts) {
  VELA_FLT_ASSERT(parts.len() >= 6, "parts.len() >= 6");
  VELA_FLT_ASSERT(buf.len() >= MAX_SIG_DIGITS, "buf.len() >= MAX_SIG_DIGITS");
  Str s = sign_text(sign, v.full.kind, v.negative);
  Part* p = parts.data();
  switch (v.full.kind) {
    case FullDecodedKind::Nan:
    case FullDecodedKind::Infinite:
      return Formatted{s, special(v.full.kind, p)};
    case FullDecodedKind::Zero:
      put(p, 0, Part::copy(upper ? text("0E0", 3) : text("0e0", 3)));
      return Formatted{s, Slice<Part>(p, 1)};
    case FullDecodedKind::Finite:
      break;
  }
  Digits r = internal::shortest_digits(v.full.finite, buf);
  // A min_ndigits of 0 turns off padding, so the shortest digits appear as they are and a single
  // digit gets no point.
  return Formatted{s, exp_str(buf.data(), r.len, r.exp, 0, upper, p)};
}

Formatted internal::exact_exp_str(const DecodeResult& v, Sign sign, usize ndigits, bool upper,
                                  MutSlice<u8> buf, MutSlice<Part> parts) {
  VELA_FLT_ASSERT(parts.len() >= 6, "parts.len() >= 6");
  VELA_FLT_ASSERT(ndigits > 0, "ndigits > 0");
  Str s = sign_text(sign, v.full.kind, v.negative);
  Part* p = parts.data();
  switch (v.full.kind) {
    case FullDecodedKind::Nan:
    case FullDecodedKind::Infinite:
      return Formatted{s, special(v.full.kind, p)};
    case FullDecodedKind::Zero:
      // Zero has no digits to generate, so its text is built directly: ndigits = 3 gives "0.", two
      // zeros and "e0".
      if (ndigits > 1) {
        put(p, 0, Part::copy(text("0.", 2)));
        put(p, 1, Part::zero(ndigits - 1));
        put(p, 2, Part::copy(upper ? text("E0", 2) : text("e0", 2)));
        return Formatted{s, Slice<Part>(p, 3)};
      }
      put(p, 0, Part::copy(upper ? text("0E0", 3) : text("0e0", 3)));
      return Formatted{s, Slice<Part>(p, 1)};
    case FullDecodedKind::Finite:
      break;
  }
  usize maxlen = estimate_max_buf_len(v.full.finite.exp);
  // Either bound is enough because the generator is given the smaller of the two as its length.
  VELA_FLT_ASSERT(buf.len() >= ndigits || buf.len() >= maxlen,
                  "buf.len() >= ndigits || buf.len() >= maxlen");
  // Digits past the significant ones of the value are zeros: not generated.
  usize trunc = ndigits < maxlen ? ndigits : maxlen;
  // The lowest i16 value as limit means that no decimal position stops the generator early; the
  // length of the slice decides.
  Digits r = internal::exact_digits(v.full.finite, MutSlice<u8>(buf.data(), trunc),
                                    static_cast<i16>(-32768));
  // The full ndigits is passed on so that exp_str pads what was cut off. For 1.0 the exponent is
  // -54 and maxlen is 21 + 40 = 61, so a request for 100 digits generates no more than 61 and
  // fills up with zeros.
  return Formatted{s, exp_str(buf.data(), r.len, r.exp, ndigits, upper, p)};
}

Formatted internal::exact_fixed_str(const DecodeResult& v, Sign sign, usize frac_digits,
                                    MutSlice<u8> buf, MutSlice<Part> parts) {
  VELA_FLT_ASSERT(parts.len() >= 4, "parts.len() >= 4");
  Str s = sign_text(sign, v.full.kind, v.negative);
  Part* p = parts.data();
  switch (v.full.kind) {
    case FullDecodedKind::Nan:
    case FullDecodedKind::Infinite:
      return Formatted{s, special(v.full.kind, p)};
    case FullDecodedKind::Zero:
      return Formatted{s, zero_fixed(frac_digits, p)};
    case FullDecodedKind::Finite:
      break;
  }
  usize maxlen = estimate_max_buf_len(v.full.finite.exp);
  // The number of fraction digits says nothing about the digits before the point, so the buffer
  // must hold the bound for the whole value.
  VELA_FLT_ASSERT(buf.len() >= maxlen, "buf.len() >= maxlen");
  // Digits below 10^-frac_digits are not wanted.
  i16 limit = frac_digits < 0x8000 ? static_cast<i16>(-static_cast<int>(frac_digits))
                                   : static_cast<i16>(-32768);
  Digits r = internal::exact_digits(v.full.finite, MutSlice<u8>(buf.data(), maxlen), limit);
  if (r.exp <= limit) {
    // Nothing at or above the limit, not even after rounding: zero with the
    // requested fraction digits, whatever the exponent was.
    return Formatted{s, zero_fixed(frac_digits, p)};
  }
  return Formatted{s, dec_str(buf.data(), r.len, r.exp, frac_digits, p)};
}

Digits internal::decimal_to_digits(const Decimal& d, u8* buf) {
  usize n = decimal_length(d.significand);
  put_decimal(reinterpret_cast<char*>(buf) + n, d.significand);
  // Moves the point in front of the digits: significand 123 with exp10 -2 has n = 3 and gives exp
  // 1, that is 0.123 * 10^1.
  return Digits{n, static_cast<i16>(static_cast<int>(n) + d.exp10)};
}

usize internal::shortest_fixed_text(const DecodeResult& v, Sign sign, usize frac_digits,
                                    char* out) {
  // The kind is not checked here, so v must be Finite. The text goes straight to out without
  // parts, and out must have room for the sign, the digits, the point and all zeros.
  Decimal d = shortest(v.full.finite);
  const usize n = decimal_length(d.significand);
  const int exp = static_cast<int>(n) + d.exp10;  // 0.ddd * 10^exp
  char* p = put_sign(out, sign, v.negative);
  if (exp <= 0) {
    // 0.000ddd
    usize minus_exp = static_cast<usize>(-exp);
    *p++ = '0';
    *p++ = '.';
    p = put_zeros(p, minus_exp);
    p += n;
    put_decimal(p, d.significand);
    // Same padding rule as in dec_str, with the unsigned subtraction guarded by the first
    // comparison.
    if (frac_digits > n && frac_digits - n > minus_exp)
      p = put_zeros(p, frac_digits - n - minus_exp);
  } else if (static_cast<usize>(exp) < n) {
    // ddd.ddd: the digits after the point first, then those before it.
    usize e = static_cast<usize>(exp);
    // The digits are written one place too far right, then the first e move left to open a gap.
    // With 12345 and e = 2, "_12345" becomes "122345", and the point replaces the leftover second
    // digit: 12.345. The two ranges can overlap, hence memmove.
    p += n + 1;
    put_decimal(p, d.significand);
    ::std::memmove(p - n - 1, p - n, e);
    // The distance is cast to a signed type before it is negated, as n - e is unsigned.
    p[-static_cast<isize>(n - e) - 1] = '.';
    if (frac_digits > n - e) p = put_zeros(p, frac_digits - (n - e));
  } else {
    // ddd000, with a zero fraction when one is wanted
    p += n;
    put_decimal(p, d.significand);
    p = put_zeros(p, static_cast<usize>(exp) - n);
    if (frac_digits > 0) {
      *p++ = '.';
      p = put_zeros(p, frac_digits);
    }
  }
  return static_cast<usize>(p - out);
}

usize internal::shortest_exp_text(const DecodeResult& v, Sign sign, bool upper, char* out) {
  Decimal d = shortest(v.full.finite);
  const usize n = decimal_length(d.significand);
  char* p = put_sign(out, sign, v.negative);
  // The digits go one place to the right; the first then moves left over the point.
  put_decimal(p + 1 + n, d.significand);
  // For 1234 the buffer goes from "_1234" to "11234", and the point then replaces the second copy
  // of the first digit.
  p[0] = p[1];
  if (n > 1) {
    p[1] = '.';
    p += n + 1;
  } else {
    // With one digit there is no point, and the next write covers the leftover copy of that digit.
    p += 1;
  }
  // 0.1234 x 10^exp = 1.234 x 10^(exp-1)
  int x = static_cast<int>(n) + d.exp10 - 1;
  *p++ = upper ? 'E' : 'e';
  // put_exponent takes an unsigned number, so the sign is written here and removed from x.
  if (x < 0) {
    *p++ = '-';
    x = -x;
  }
  return static_cast<usize>(put_exponent(p, static_cast<u32>(x)) - out);
}

// Rounds the scaled value in 128-bit integers without the digit generators. It returns false when
// the value does not fit; every such return comes before the first write, so out and len are
// untouched and the caller can take another path.
bool internal::exact_fixed_text(const DecodeResult& v, Sign sign, usize frac_digits, char* out,
                                usize& len) {
  constexpr usize MAX_FRAC = 19;  // 10^19 < 2^64
  if (v.full.kind != FullDecodedKind::Finite || frac_digits > MAX_FRAC) return false;
  // The value is mant * 2^exp (mant below 2^56), so mant * 10^p fits 120 bits, and the
  // division by 2^-exp with round half to even is exact.
  const Decoded& d = v.full.finite;
  const u128 scaled = static_cast<u128>(d.mant) * U64_POW10[frac_digits];
  u64 n;
  if (d.exp >= 0) {
    // The bound of 8 is tested first so that the shift loses no bits: 120 bits plus 8 just fit in
    // 128.
    if (d.exp > 8 || (scaled << d.exp) >> 64 != 0) return false;
    n = static_cast<u64>(scaled << d.exp);
  } else {
    unsigned shift = static_cast<unsigned>(-d.exp);
    // This test also keeps the shifts below within the width of a u128.
    if (shift >= 121) {
      n = 0;  // below 2^120 / 2^121: less than half a unit
    } else {
      u128 q = scaled >> shift;
      if (q >> 64 != 0) return false;
      u128 rest = scaled - (q << shift);
      u128 half = static_cast<u128>(1) << (shift - 1);
      n = static_cast<u64>(q);
      // A tie goes to the even neighbour: with no fraction digits 2.5 stays 2 and 3.5 becomes 4,
      // and 0.125 with two digits scales to 12.5 and gives 0.12.
      if (rest > half || (rest == half && (n & 1) != 0)) n += 1;
      // A true zero also has n == 0, so q tells it apart from a wrapped sum.
      if (n == 0 && q != 0) return false;  // wrapped past 2^64
    }
  }

  char* p = put_sign(out, sign, v.negative);
  // The sign is already written, so a negative value that rounds to zero keeps it: -0.001 with two
  // digits gives -0.00.
  if (n == 0) {
    *p++ = '0';
    if (frac_digits > 0) {
      *p++ = '.';
      p = put_zeros(p, frac_digits);
    }
  } else {
    core::fmt::NumBuffer num;
    Str text = core::fmt::format_into(n, num);
    const char* digits = text.data();
    const usize nd = text.len();
    // n counts units of 10^-frac_digits, so missing places are filled with zeros: 0.05 with two
    // digits has n = 5 and needs one zero before it.
    if (nd <= frac_digits) {
      *p++ = '0';
      *p++ = '.';
      p = put_zeros(p, frac_digits - nd);
      ::std::memcpy(p, digits, nd);
      p += nd;
    } else {
      // For n = 1234 and two fraction digits, two digits go before the point and two after it.
      usize int_digits = nd - frac_digits;
      ::std::memcpy(p, digits, int_digits);
      p += int_digits;
      if (frac_digits > 0) {
        *p++ = '.';
        ::std::memcpy(p, digits + int_digits, frac_digits);
        p += frac_digits;
      }
    }
  }
  len = static_cast<usize>(p - out);
  return true;
}

Formatted to_shortest_str(const DecodeResult& v, Sign sign, usize frac_digits, MutSlice<u8> buf,
                          MutSlice<Part> parts) {
  return internal::shortest_str(v, sign, frac_digits, buf, parts);
}

Formatted to_shortest_exp_str(const DecodeResult& v, Sign sign, bool upper, MutSlice<u8> buf,
                              MutSlice<Part> parts) {
  return internal::shortest_exp_str(v, sign, upper, buf, parts);
}

Formatted to_exact_exp_str(const DecodeResult& v, Sign sign, usize ndigits, bool upper,
                           MutSlice<u8> buf, MutSlice<Part> parts) {
  return internal::exact_exp_str(v, sign, ndigits, upper, buf, parts);
}

Formatted to_exact_fixed_str(const DecodeResult& v, Sign sign, usize frac_digits, MutSlice<u8> buf,
                             MutSlice<Part> parts) {
  return internal::exact_fixed_str(v, sign, frac_digits, buf, parts);
}

}  // namespace vela::core::num::flt2dec
