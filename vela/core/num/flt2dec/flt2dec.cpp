// Assembly of digit strings into rendered numbers, and the four renderings
// of a decoded float.
#include "vela/core/num/flt2dec/flt2dec.h"

#include <new>

#include "vela/core/num/flt2dec/assert.h"
#include "vela/core/num/flt2dec/internal.h"

namespace vela::core::num::flt2dec {

namespace {

using decoder::FullDecodedKind;

// Constructs a part in the uninitialized parts storage.
inline void put(Part* parts, usize i, Part value) {
  ::new (static_cast<void*>(parts + i)) Part(value);
}

inline Slice<u8> text(const char* s, usize n) {
  return Slice<u8>(reinterpret_cast<const u8*>(s), n);
}

inline Str sign_text(Sign sign, FullDecodedKind kind, bool negative) {
  if (kind == FullDecodedKind::Nan) return Str("", 0);
  if (negative) return Str("-", 1);
  return sign == Sign::MinusPlus ? Str("+", 1) : Str("", 0);
}

// Zero in fixed notation with frac_digits fraction digits.
inline Slice<Part> zero_fixed(usize frac_digits, Part* parts) {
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
  put(parts, 0, Part::copy(text("inf", 3)));
  return Slice<Part>(parts, 1);
}

inline Slice<Part> dec_str(const u8* buf, usize n, i16 exp, usize frac_digits, Part* parts) {
  if (exp <= 0) {
    // 0.000ddd
    usize minus_exp = static_cast<usize>(-static_cast<int>(exp));
    put(parts, 0, Part::copy(text("0.", 2)));
    put(parts, 1, Part::zero(minus_exp));
    put(parts, 2, Part::copy(Slice<u8>(buf, n)));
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
  if (n > 1 || min_ndigits > 1) {
    put(parts, i++, Part::copy(text(".", 1)));
    put(parts, i++, Part::copy(Slice<u8>(buf + 1, n - 1)));
    if (min_ndigits > n) put(parts, i++, Part::zero(min_ndigits - n));
  }
  // 0.1234 x 10^exp = 1.234 x 10^(exp-1)
  int x = static_cast<int>(exp) - 1;
  if (x < 0) {
    put(parts, i++, Part::copy(upper ? text("E-", 2) : text("e-", 2)));
    put(parts, i++, Part::num(static_cast<u16>(-x)));
  } else {
    put(parts, i++, Part::copy(upper ? text("E", 1) : text("e", 1)));
    put(parts, i++, Part::num(static_cast<u16>(x)));
  }
  return Slice<Part>(parts, i);
}

inline void check_digits(Slice<u8> buf) {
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
  if (i > 0) {
    // ..x99..9 becomes ..(x+1)00..0
    d[i - 1] += 1;
    for (usize j = i; j < n; j++) d[j] = '0';
    return 0;
  }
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
  VELA_FLT_ASSERT(buf.len() >= ndigits || buf.len() >= maxlen,
                  "buf.len() >= ndigits || buf.len() >= maxlen");
  // Digits past the significant ones of the value are zeros: not generated.
  usize trunc = ndigits < maxlen ? ndigits : maxlen;
  Digits r = internal::exact_digits(v.full.finite, MutSlice<u8>(buf.data(), trunc),
                                    static_cast<i16>(-32768));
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
