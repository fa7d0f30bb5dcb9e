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

// Writes the decimal form of `n`, with a leading '-' when negative, right-aligned into `buf`
// and returns it. One overload for each integer type.
#define VELA_FORMAT_INTO(T) Str format_into(T n, NumBuffer& buf);
VELA_FOR_EACH_INTEGER(VELA_FORMAT_INTO)
#undef VELA_FORMAT_INTO

// Writes the decimal digits of `n` right-aligned into `buf`, which holds at least the digit
// count of the type's maximum (3, 5, 10, 20 or 39), and returns them. A shorter buffer panics
// with an index-out-of-bounds report.
Str _fmt(u8 n, MutSlice<u8> buf);
Str _fmt(u16 n, MutSlice<u8> buf);
Str _fmt(u32 n, MutSlice<u8> buf);
Str _fmt(u64 n, MutSlice<u8> buf);
Str _fmt(u128 n, MutSlice<u8> buf);

}  // namespace vela::core::fmt
