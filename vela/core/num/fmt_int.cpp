#include "vela/core/num/fmt_int.h"

#include <cstring>

#include "vela/core/num/fmt/formatted.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::fmt {

namespace {

inline void put_pair(char* p, unsigned k) {
  ::std::memcpy(p, DEC_DIGITS_LUT + 2 * k, 2);
}

// Decimal digits of `n`, written right to left so that they end just before `end`; returns
// where they start. Four digits per division by 10000, two per table lookup; the 8-bit path
// has no four-digit loop.
// `whole` is false when `n` is the high part of a longer number whose lower digits are
// already written; a zero high part then writes nothing.
template <class U, bool Small = false>
inline char* dec_digits(U n, char* end, bool whole = true) {
  char* p = end;
  const bool zero = whole && n == 0;
  if constexpr (!Small) {
    while (n > 999) {
      unsigned q = static_cast<unsigned>(n % 10000);
      n /= 10000;
      p -= 4;
      unsigned hi = (q * 5243) >> 19;  // q / 100 for q < 10000
      put_pair(p, hi);
      put_pair(p + 2, q - hi * 100);
    }
  }
  if (n > 9) {
    unsigned m = static_cast<unsigned>(n);
    unsigned hi = (m * 5243) >> 19;
    p -= 2;
    put_pair(p, m - hi * 100);
    n = static_cast<U>(hi);
  }
  if (n != 0 || zero) *--p = DEC_DIGITS_LUT[2 * static_cast<unsigned>(n) + 1];
  return p;
}

// Decimal digits of a 32-bit value, two per step: a division of a 32-bit value by 100 is one
// multiplication, cheaper than the split by 10000 and the split of its remainder.
inline char* dec_pairs_u32(u32 n, char* end) {
  char* p = end;
  while (n >= 100) {
    u32 q = n / 100;
    p -= 2;
    put_pair(p, n - q * 100);
    n = q;
  }
  if (n >= 10) {
    p -= 2;
    put_pair(p, n);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

// Exactly 8 digits of `r` (< 10^8) at dst[0..8], leading zeros kept.
inline void dec_8(u32 r, char* dst) {
  u32 a = r / 10000, b = r - a * 10000;
  u32 a_hi = (a * 5243) >> 19, b_hi = (b * 5243) >> 19;  // x / 100 for x < 10000
  put_pair(dst, a_hi);
  put_pair(dst + 2, a - a_hi * 100);
  put_pair(dst + 4, b_hi);
  put_pair(dst + 6, b - b_hi * 100);
}

// Decimal digits of a 64-bit value. Values that fit 32 bits take the 32-bit path, whose
// divisions by constants are cheaper; longer ones split off their low eight digits (twice for
// values of 18 digits or more) so that the rest is again a 32-bit value.
inline char* dec_u64(u64 n, char* end) {
  if (n <= 0xFFFFFFFFu) return dec_pairs_u32(static_cast<u32>(n), end);
  u64 hi = n / 100000000;
  dec_8(static_cast<u32>(n - hi * 100000000), end - 8);
  if (hi <= 0xFFFFFFFFu) return dec_pairs_u32(static_cast<u32>(hi), end - 8);
  u64 top = hi / 100000000;  // at most 1844
  dec_8(static_cast<u32>(hi - top * 100000000), end - 16);
  return dec_pairs_u32(static_cast<u32>(top), end - 16);
}

// Exactly 16 digits of `r` (< 10^16) at dst[0..16], leading zeros kept.
inline void dec_16(u64 r, char* dst) {
  for (int k = 3; k >= 0; --k) {
    unsigned g = static_cast<unsigned>(r % 10000);
    r /= 10000;
    unsigned hi = (g * 5243) >> 19;
    put_pair(dst + 4 * k, hi);
    put_pair(dst + 4 * k + 2, g - hi * 100);
  }
}

constexpr u64 TEN_16 = 10000000000000000ull;

// n / 10^16 and n mod 10^16 without a general 128-bit division: the quotient is the high 128
// bits of n * M shifted right by 51.
inline u64 div_rem_1e16(u128 n, u128* quot) {
  if (n < TEN_16) {
    *quot = 0;
    return static_cast<u64>(n);
  }
  constexpr u64 M_HI = 0x39A5652FB1137856ull;
  constexpr u64 M_LO = 0xD30BAF9A1E626A6Dull;
  u64 n_hi = static_cast<u64>(n >> 64), n_lo = static_cast<u64>(n);
  u128 ll = static_cast<u128>(n_lo) * M_LO;
  u128 lh = static_cast<u128>(n_lo) * M_HI;
  u128 hl = static_cast<u128>(n_hi) * M_LO;
  u128 hh = static_cast<u128>(n_hi) * M_HI;
  u128 mid = (ll >> 64) + static_cast<u64>(lh) + static_cast<u64>(hl);
  u128 high = hh + (lh >> 64) + (hl >> 64) + (mid >> 64);
  u128 q = high >> 51;
  *quot = q;
  return static_cast<u64>(n - q * TEN_16);
}

// Decimal digits of a 128-bit value into a 39-byte buffer; returns where they start.
char* dec_digits_u128(u128 n, char* buf) {
  char* end = buf + 39;
  if (n == 0) {
    end[-1] = '0';
    return end - 1;
  }
  u128 q;
  u64 r = div_rem_1e16(n, &q);
  if (q == 0) return dec_u64(r, end);
  dec_16(r, buf + 23);
  u128 q2;
  u64 r2 = div_rem_1e16(q, &q2);
  if (q2 == 0) return dec_u64(r2, buf + 23);
  dec_16(r2, buf + 7);
  return dec_digits<u32>(static_cast<u32>(q2), buf + 7);
}

// The unsigned type of the same width, with 8- and 16-bit values widened for arithmetic.
template <class T>
using Unsigned = ::std::make_unsigned_t<T>;

template <class T>
constexpr usize dec_buffer_size() {
  switch (sizeof(T)) {
    case 1:
      return 3;
    case 2:
      return 5;
    case 4:
      return 10;
    case 8:
      return 20;
    default:
      return 39;
  }
}

// The decimal digits of the unsigned value `n`, ending at `end`.
template <class U>
inline char* dec_any(U n, char* end) {
  if constexpr (sizeof(U) == 16) {
    return dec_digits_u128(n, end - 39);
  } else if constexpr (sizeof(U) == 8) {
    return dec_u64(n, end);
  } else if constexpr (sizeof(U) == 1) {
    return dec_digits<unsigned, true>(n, end);
  } else if constexpr (sizeof(U) == 4) {
    return dec_pairs_u32(n, end);
  } else {
    return dec_digits<unsigned>(n, end);
  }
}

template <class T>
inline Unsigned<T> magnitude(T v) {
  using U = Unsigned<T>;
  if constexpr (::std::is_signed_v<T>) {
    return v < 0 ? static_cast<U>(U(0) - static_cast<U>(v)) : static_cast<U>(v);
  } else {
    return v;
  }
}

template <class T>
Result display_int(T v, Formatter& f) {
  char buf[dec_buffer_size<T>() + 1];  // one spare byte in front for a '-'
  char* end = buf + sizeof(buf);
  char* start = dec_any(magnitude(v), end);
  bool nonneg = true;
  if constexpr (::std::is_signed_v<T>) nonneg = v >= 0;
  // Without a width, a '+' or a '#' the padding step writes just the sign and the digits;
  // writing them here as one text spares the common case the general path (and a growing
  // sink a second reservation).
  FormattingOptions o = f.options();
  if (o.width == 0 && !(o.flags & (flags::SIGN_PLUS | flags::ALTERNATE))) {
    if (!nonneg) *--start = '-';
    return f.write_str(Str(start, static_cast<usize>(end - start)));
  }
  return f.pad_integral(nonneg, Str(), Str(start, static_cast<usize>(end - start)));
}

// Radix digits for radix 2^Bits from `digits`; zero prints "0".
template <unsigned Bits, class T>
Result radix_int(T v, Formatter& f, const char* digits, Str prefix) {
  using U = Unsigned<T>;
  U n = static_cast<U>(v);
  char buf[sizeof(T) * 8];
  char* end = buf + sizeof(buf);
  char* p = end;
  constexpr U radix = U(1) << Bits;
  for (;;) {
    *--p = digits[static_cast<unsigned>(n & (radix - 1))];
    if (n < radix) break;
    n = static_cast<U>(n >> Bits);
  }
  return f.pad_integral(true, prefix, Str(p, static_cast<usize>(end - p)));
}

constexpr char LOWER_HEX[] = "0123456789abcdef";
constexpr char UPPER_HEX[] = "0123456789ABCDEF";

template <class U>
constexpr U pow10(unsigned e) {
  U r = 1;
  for (unsigned i = 0; i < e; ++i) r *= 10;
  return r;
}

template <class U>
constexpr unsigned digit_count(U n) {
  unsigned d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// The exponent form of the magnitude `n`: one leading digit, the fraction digits the value and
// the precision call for (rounded half to even), the letter and the decimal exponent.
template <class U>
Result exp_int(U n, bool is_nonnegative, bool upper, Formatter& f) {
  unsigned exp = digit_count(n) - 1;
  unsigned frac = exp;  // fraction digits of the coefficient
  U coef = n;
  usize added = 0;
  auto prec = f.precision();
  if (prec.is_none()) {
    while (frac > 0 && coef % 10 == 0) {
      coef /= 10;
      --frac;
    }
  } else if (*prec >= frac) {
    added = *prec - frac;
  } else {
    unsigned p = static_cast<unsigned>(*prec);
    U s = pow10<U>(frac - p);
    U floor = coef / s, rest = coef % s, half = s / 2;
    bool up = rest > half || (rest == half && (floor & 1) != 0);
    coef = floor + (up ? 1 : 0);
    frac = p;
    if (up && coef == pow10<U>(p + 1)) {
      coef /= 10;
      ++exp;
    }
  }

  // Leading digit, point and fraction digits: at most 1 + 1 + 38 bytes.
  char mant[40];
  char* mend = mant + sizeof(mant);
  char* p = mend;
  for (unsigned left = frac; left > 0;) {
    if (left >= 2) {
      p -= 2;
      put_pair(p, static_cast<unsigned>(coef % 100));
      coef /= 100;
      left -= 2;
    } else {
      *--p = static_cast<char>('0' + static_cast<unsigned>(coef % 10));
      coef /= 10;
      left = 0;
    }
  }
  if (frac > 0 || added > 0) *--p = '.';
  *--p = static_cast<char>('0' + static_cast<unsigned>(coef));
  Str mantissa(p, static_cast<usize>(mend - p));

  char tail[3];
  tail[0] = upper ? 'E' : 'e';
  usize tail_len;
  if (exp < 10) {
    tail[1] = static_cast<char>('0' + exp);
    tail_len = 2;
  } else {
    put_pair(tail + 1, exp);
    tail_len = 3;
  }

  if (added == 0) {
    // One contiguous text: mantissa then exponent.
    char text[43];
    ::std::memcpy(text, mantissa.data(), mantissa.len());
    ::std::memcpy(text + mantissa.len(), tail, tail_len);
    return f.pad_integral(is_nonnegative, Str(), Str(text, mantissa.len() + tail_len));
  }
  num::fmt::Part parts[3] = {
      num::fmt::Part::copy(mantissa),
      num::fmt::Part::zero(added),
      num::fmt::Part::copy(Str(tail, tail_len)),
  };
  Str sign = !is_nonnegative ? Str("-") : f.flag_plus() ? Str("+") : Str();
  num::fmt::Formatted formatted{sign, Slice<num::fmt::Part>(parts, 3)};
  return f.pad_number_parts(formatted);
}

template <class T>
Result exp_any(T v, bool upper, Formatter& f) {
  bool nonneg = true;
  if constexpr (::std::is_signed_v<T>) nonneg = v >= 0;
  if constexpr (sizeof(T) == 16) {
    return exp_int<u128>(magnitude(v), nonneg, upper, f);
  } else {
    return exp_int<u64>(static_cast<u64>(magnitude(v)), nonneg, upper, f);
  }
}

}  // namespace

// clang-format off
const char DEC_DIGITS_LUT[200] = {
    '0', '0', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', '0', '6', '0', '7', '0', '8', '0', '9',
    '1', '0', '1', '1', '1', '2', '1', '3', '1', '4', '1', '5', '1', '6', '1', '7', '1', '8', '1', '9',
    '2', '0', '2', '1', '2', '2', '2', '3', '2', '4', '2', '5', '2', '6', '2', '7', '2', '8', '2', '9',
    '3', '0', '3', '1', '3', '2', '3', '3', '3', '4', '3', '5', '3', '6', '3', '7', '3', '8', '3', '9',
    '4', '0', '4', '1', '4', '2', '4', '3', '4', '4', '4', '5', '4', '6', '4', '7', '4', '8', '4', '9',
    '5', '0', '5', '1', '5', '2', '5', '3', '5', '4', '5', '5', '5', '6', '5', '7', '5', '8', '5', '9',
    '6', '0', '6', '1', '6', '2', '6', '3', '6', '4', '6', '5', '6', '6', '6', '7', '6', '8', '6', '9',
    '7', '0', '7', '1', '7', '2', '7', '3', '7', '4', '7', '5', '7', '6', '7', '7', '7', '8', '7', '9',
    '8', '0', '8', '1', '8', '2', '8', '3', '8', '4', '8', '5', '8', '6', '8', '7', '8', '8', '8', '9',
    '9', '0', '9', '1', '9', '2', '9', '3', '9', '4', '9', '5', '9', '6', '9', '7', '9', '8', '9', '9',
};
// clang-format on

#define VELA_INT_TRAITS(T)                                                    \
  Result Display<T>::fmt(const T& v, Formatter& f) {                          \
    return display_int(v, f);                                                 \
  }                                                                           \
  Result Debug<T>::fmt(const T& v, Formatter& f) {                            \
    if (f.flag_debug_lower_hex()) return radix_int<4>(v, f, LOWER_HEX, "0x"); \
    if (f.flag_debug_upper_hex()) return radix_int<4>(v, f, UPPER_HEX, "0x"); \
    return display_int(v, f);                                                 \
  }                                                                           \
  Result LowerHex<T>::fmt(const T& v, Formatter& f) {                         \
    return radix_int<4>(v, f, LOWER_HEX, "0x");                               \
  }                                                                           \
  Result UpperHex<T>::fmt(const T& v, Formatter& f) {                         \
    return radix_int<4>(v, f, UPPER_HEX, "0x");                               \
  }                                                                           \
  Result Octal<T>::fmt(const T& v, Formatter& f) {                            \
    return radix_int<3>(v, f, LOWER_HEX, "0o");                               \
  }                                                                           \
  Result Binary<T>::fmt(const T& v, Formatter& f) {                           \
    return radix_int<1>(v, f, LOWER_HEX, "0b");                               \
  }                                                                           \
  Result LowerExp<T>::fmt(const T& v, Formatter& f) {                         \
    return exp_any(v, false, f);                                              \
  }                                                                           \
  Result UpperExp<T>::fmt(const T& v, Formatter& f) {                         \
    return exp_any(v, true, f);                                               \
  }
VELA_FOR_EACH_INTEGER(VELA_INT_TRAITS)
#undef VELA_INT_TRAITS

Result pointer_fmt_inner(usize addr, Formatter& f) {
  FormattingOptions saved = f.options();
  FormattingOptions o = saved;
  if (o.flags & flags::ALTERNATE) {
    o.flags |= flags::SIGN_AWARE_ZERO_PAD;
    if (!(o.flags & flags::WIDTH)) {
      o.flags |= flags::WIDTH;
      o.width = 2 + 2 * sizeof(usize);  // "0x" and every digit of the address
    }
  }
  o.flags |= flags::ALTERNATE;
  f.set_options(o);
  Result r = radix_int<4>(addr, f, LOWER_HEX, "0x");
  f.set_options(saved);
  return r;
}

namespace {

template <class T>
Str format_into_impl(T n, NumBuffer& buf) {
  char* end = buf.buf + sizeof(buf.buf);
  char* start = dec_any(magnitude(n), end);
  if constexpr (::std::is_signed_v<T>) {
    if (n < 0) *--start = '-';
  }
  return Str(start, static_cast<usize>(end - start));
}

// Every width checks the buffer: a slice carries no compile-time size, so a short one would
// otherwise be written past its start.
template <class U>
Str fmt_impl(U n, MutSlice<u8> buf) {
  constexpr usize need = dec_buffer_size<U>();
  if (buf.len() < need) core::panicking::panic_bounds_check(need - 1, buf.len());
  char* end = reinterpret_cast<char*>(buf.data()) + buf.len();
  char* start = dec_any(n, end);
  return Str(start, static_cast<usize>(end - start));
}

}  // namespace

#define VELA_FORMAT_INTO(T)              \
  Str format_into(T n, NumBuffer& buf) { \
    return format_into_impl(n, buf);     \
  }
VELA_FOR_EACH_INTEGER(VELA_FORMAT_INTO)
#undef VELA_FORMAT_INTO

Str _fmt(u8 n, MutSlice<u8> buf) {
  return fmt_impl(n, buf);
}
Str _fmt(u16 n, MutSlice<u8> buf) {
  return fmt_impl(n, buf);
}
Str _fmt(u32 n, MutSlice<u8> buf) {
  return fmt_impl(n, buf);
}
Str _fmt(u64 n, MutSlice<u8> buf) {
  return fmt_impl(n, buf);
}
Str _fmt(u128 n, MutSlice<u8> buf) {
  return fmt_impl(n, buf);
}

}  // namespace vela::core::fmt
