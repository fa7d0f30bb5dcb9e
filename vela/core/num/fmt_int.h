// Text forms of the integer types: Display, Debug, LowerHex, UpperHex, Octal, Binary, LowerExp
// and UpperExp of every width, Pointer of addresses, and decimal rendering into caller buffers.
//
// Each form renders its digits into a stack buffer and hands them to
// `Formatter::pad_integral` (or, for exponent forms with added zeros, to `pad_number_parts`),
// where sign, prefix, width, alignment and zero padding are applied.
#pragma once

#include <type_traits>

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/num/int_types.h"
#include "vela/core/num/nonzero.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::fmt {

// The integer types that have text forms: every one of vela/core/num/int_types.h.
template <class T>
inline constexpr bool is_fmt_integer = num::is_integer<T>;

template <class T>
concept FmtInteger = is_fmt_integer<T>;

// Decimal digit pairs "00" "01" ... "99": entry k is at bytes 2k and 2k+1.
extern const char DEC_DIGITS_LUT[200];

// Display, Debug (LowerHex under the 'x?' flag, UpperHex under 'X?', Display otherwise),
// LowerHex, UpperHex, Octal, Binary, LowerExp and UpperExp of every integer type. The radix
// forms print the bit pattern read as the unsigned type of the same width, so negative values
// print their two's complement.
#define VELA_INT_TRAIT(Trait, T)                 \
  template <>                                    \
  struct Trait<T> {                              \
    static Result fmt(const T& v, Formatter& f); \
  };
#define VELA_INT_TRAITS(T)    \
  VELA_INT_TRAIT(Display, T)  \
  VELA_INT_TRAIT(Debug, T)    \
  VELA_INT_TRAIT(LowerHex, T) \
  VELA_INT_TRAIT(UpperHex, T) \
  VELA_INT_TRAIT(Octal, T)    \
  VELA_INT_TRAIT(Binary, T)   \
  VELA_INT_TRAIT(LowerExp, T) \
  VELA_INT_TRAIT(UpperExp, T)
VELA_FOR_EACH_INTEGER(VELA_INT_TRAITS)
#undef VELA_INT_TRAITS
#undef VELA_INT_TRAIT

// Non-zero integers format exactly as their underlying integer.
template <class T>
struct Display<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return Display<T>::fmt(v.get(), f); }
};
template <class T>
struct Debug<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return Debug<T>::fmt(v.get(), f); }
};
template <class T>
struct LowerHex<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return LowerHex<T>::fmt(v.get(), f); }
};
template <class T>
struct UpperHex<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return UpperHex<T>::fmt(v.get(), f); }
};
template <class T>
struct Octal<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return Octal<T>::fmt(v.get(), f); }
};
template <class T>
struct Binary<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return Binary<T>::fmt(v.get(), f); }
};
template <class T>
struct LowerExp<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return LowerExp<T>::fmt(v.get(), f); }
};
template <class T>
struct UpperExp<num::NonZero<T>> {
  static Result fmt(const num::NonZero<T>& v, Formatter& f) { return UpperExp<T>::fmt(v.get(), f); }
};

// Formats the address `addr` as "0x" and lower-case hexadecimal digits; with '#' the digits
// are zero-padded to 16 (width 18 unless a width is given).
Result pointer_fmt_inner(usize addr, Formatter& f);

// Addresses, and Debug of raw pointers, which shows the address.
template <class T>
struct Pointer<T*> {
  static Result fmt(T* const& p, Formatter& f) {
    return pointer_fmt_inner(reinterpret_cast<usize>(p), f);
  }
};
template <class T>
struct Debug<T*> {
  static Result fmt(T* const& p, Formatter& f) { return Pointer<T*>::fmt(p, f); }
};

// The caller-owned buffer of `format_into`: room for a 128-bit value and its sign.
struct NumBuffer {
  char buf[40];
};

// The caller-owned buffer of the radix writers below: room for the binary digits of a 128-bit
// value.
struct RadixBuffer {
  char buf[128];
};

namespace detail {

inline void put_dec_pair(char* p, unsigned k) {
  __builtin_memcpy(p, DEC_DIGITS_LUT + 2 * k, 2);
}

// The decimal digits of a 32-bit value ending just before `end`, two per step (a division of
// a 32-bit value by 100 is one multiplication); returns where they start.
inline char* dec_u32(u32 n, char* end) {
  char* p = end;
  while (n >= 100) {
    u32 q = n / 100;
    p -= 2;
    put_dec_pair(p, n - q * 100);
    n = q;
  }
  if (n >= 10) {
    p -= 2;
    put_dec_pair(p, n);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

// Exactly 8 digits of `r` (< 10^8) at dst[0..8], leading zeros kept.
inline void dec_8(u32 r, char* dst) {
  u32 a = r / 10000, b = r - a * 10000;
  u32 a_hi = (a * 5243) >> 19, b_hi = (b * 5243) >> 19;  // x / 100 for x < 10000
  put_dec_pair(dst, a_hi);
  put_dec_pair(dst + 2, a - a_hi * 100);
  put_dec_pair(dst + 4, b_hi);
  put_dec_pair(dst + 6, b - b_hi * 100);
}

// The decimal digits of a 64-bit value ending just before `end`. Values that fit 32 bits take
// the 32-bit path, whose divisions by constants are cheaper; longer ones split off their low
// eight digits (twice for values of 18 digits or more) so that the rest is again 32 bits.
inline char* dec_u64(u64 n, char* end) {
  if (n <= 0xFFFFFFFFu) return dec_u32(static_cast<u32>(n), end);
  u64 hi = n / 100000000;
  dec_8(static_cast<u32>(n - hi * 100000000), end - 8);
  if (hi <= 0xFFFFFFFFu) return dec_u32(static_cast<u32>(hi), end - 8);
  u64 top = hi / 100000000;  // at most 1844
  dec_8(static_cast<u32>(hi - top * 100000000), end - 16);
  return dec_u32(static_cast<u32>(top), end - 16);
}

template <class T>
inline Str format_into_inline(T n, NumBuffer& buf) {
  using U = ::std::make_unsigned_t<T>;
  char* end = buf.buf + sizeof(buf.buf);
  U m = static_cast<U>(n);
  if constexpr (::std::is_signed_v<T>) {
    if (n < 0) m = static_cast<U>(U(0) - m);
  }
  char* start = sizeof(T) == 4 ? dec_u32(static_cast<u32>(m), end) : dec_u64(m, end);
  if constexpr (::std::is_signed_v<T>) {
    if (n < 0) *--start = '-';
  }
  return Str(start, static_cast<usize>(end - start));
}

// The eight hexadecimal digits of x, most significant first, as the bytes of a word in memory
// order: the nibbles spread to one per byte, then '0' added and, where a nibble is 10 or
// more, `letters` ('a' - '0' - 10 or 'A' - '0' - 10) too.
inline u64 hex_8(u32 x, u64 letters) {
  u64 a = x;
  a = (a | (a << 16)) & 0x0000FFFF0000FFFFull;
  a = (a | (a << 8)) & 0x00FF00FF00FF00FFull;
  a = (a | (a << 4)) & 0x0F0F0F0F0F0F0F0Full;
  u64 above_9 = ((a + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  return __builtin_bswap64(a + 0x3030303030303030ull + above_9 * letters);
}

// The hexadecimal digits of n (the bit pattern as unsigned), at the end of buf.
template <class T>
inline Str hex_into(T n, RadixBuffer& buf, bool upper) {
  using U = ::std::make_unsigned_t<T>;
  const u64 letters = upper ? 'A' - '0' - 10 : 'a' - '0' - 10;
  char* end = buf.buf + sizeof(buf.buf);
  U m = static_cast<U>(n);
  usize bits;
  if constexpr (sizeof(U) == 16) {
    u64 words[2] = {static_cast<u64>(m >> 64), static_cast<u64>(m)};
    for (usize i = 0; i < 2; ++i) {
      u64 a = hex_8(static_cast<u32>(words[i] >> 32), letters);
      u64 b = hex_8(static_cast<u32>(words[i]), letters);
      __builtin_memcpy(end - 32 + 16 * i, &a, 8);
      __builtin_memcpy(end - 24 + 16 * i, &b, 8);
    }
    bits = words[0] != 0 ? 128 - static_cast<usize>(__builtin_clzll(words[0]))
                         : 64 - static_cast<usize>(__builtin_clzll(words[1] | 1));
  } else {
    u64 w = static_cast<u64>(m);
    u64 b = hex_8(static_cast<u32>(w), letters);
    __builtin_memcpy(end - 8, &b, 8);
    if constexpr (sizeof(U) == 8) {
      u64 a = hex_8(static_cast<u32>(w >> 32), letters);
      __builtin_memcpy(end - 16, &a, 8);
    }
    bits = 64 - static_cast<usize>(__builtin_clzll(w | 1));
  }
  usize digits = (bits + 3) / 4;
  return Str(end - digits, digits);
}

// The digits of n in radix 2^B (octal, binary), at the end of buf.
template <unsigned B, class T>
inline Str radix_into(T n, RadixBuffer& buf) {
  using U = ::std::make_unsigned_t<T>;
  char* end = buf.buf + sizeof(buf.buf);
  char* p = end;
  U m = static_cast<U>(n);
  do {
    *--p = static_cast<char>('0' + static_cast<unsigned>(m & ((1u << B) - 1)));
    m = static_cast<U>(m >> B);
  } while (m != 0);
  return Str(p, static_cast<usize>(end - p));
}

}  // namespace detail

// Writes the decimal form of `n`, with a leading '-' when negative, right-aligned into `buf`
// and returns it. One overload for each integer type; the 32- and 64-bit ones are inline here
// (the library exports them too), the others are in the library.
#define VELA_FORMAT_INTO_INLINE(T)              \
  inline Str format_into(T n, NumBuffer& buf) { \
    return detail::format_into_inline(n, buf);  \
  }
VELA_FORMAT_INTO_INLINE(int)
VELA_FORMAT_INTO_INLINE(unsigned)
VELA_FORMAT_INTO_INLINE(long)
VELA_FORMAT_INTO_INLINE(unsigned long)
VELA_FORMAT_INTO_INLINE(long long)
VELA_FORMAT_INTO_INLINE(unsigned long long)
#undef VELA_FORMAT_INTO_INLINE
Str format_into(signed char n, NumBuffer& buf);
Str format_into(unsigned char n, NumBuffer& buf);
Str format_into(short n, NumBuffer& buf);
Str format_into(unsigned short n, NumBuffer& buf);
Str format_into(__int128 n, NumBuffer& buf);
Str format_into(unsigned __int128 n, NumBuffer& buf);

// The digits of `n` in lower- or upper-case hexadecimal, octal or binary, as LowerHex,
// UpperHex, Octal and Binary print them without a prefix (the bit pattern read as the
// unsigned type of the same width), right-aligned into `buf`.
template <FmtInteger T>
inline Str format_lower_hex_into(T n, RadixBuffer& buf) {
  return detail::hex_into(n, buf, false);
}
template <FmtInteger T>
inline Str format_upper_hex_into(T n, RadixBuffer& buf) {
  return detail::hex_into(n, buf, true);
}
template <FmtInteger T>
inline Str format_octal_into(T n, RadixBuffer& buf) {
  return detail::radix_into<3>(n, buf);
}
template <FmtInteger T>
inline Str format_binary_into(T n, RadixBuffer& buf) {
  return detail::radix_into<1>(n, buf);
}

// Writes the decimal digits of `n` right-aligned into `buf`, which holds at least the digit
// count of the type's maximum (3, 5, 10, 20 or 39), and returns them. A shorter buffer panics
// with an index-out-of-bounds report.
Str _fmt(u8 n, MutSlice<u8> buf);
Str _fmt(u16 n, MutSlice<u8> buf);
Str _fmt(u32 n, MutSlice<u8> buf);
Str _fmt(u64 n, MutSlice<u8> buf);
Str _fmt(u128 n, MutSlice<u8> buf);

}  // namespace vela::core::fmt
