// The parsing loops behind from_ascii_radix, in a header so that callers can inline them.
#pragma once

#include <type_traits>

#include "vela/core/num/error.h"
#include "vela/core/num/nonzero.h"
#include "vela/core/result/result.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num {

[[noreturn]] void from_ascii_radix_panic(u32 radix);

namespace from_ascii_detail {

using core::result::Err;
using core::result::Ok;
using core::result::Result;

template <class T>
inline Result<T, ParseIntError> fail(IntErrorKind k) {
  return Err(ParseIntError(k));
}

// The digit value of byte `c` in `radix`; values not below the radix mean "not a digit".
inline u32 digit_value(u8 c, u32 radix) {
  u32 d = static_cast<u32>(c) - '0';
  if (c > '9' && radix > 10) d = ((static_cast<u32>(c) - 'A') & ~0x20u) + 10;
  return d;
}

// The parser for one radix. `Fixed` is the radix when it is known at compile time (the common
// radixes 10 and 16, whose multiplications then become shifts and adds), 0 otherwise.
template <class T, u32 Fixed>
inline Result<T, ParseIntError> parse_int_in(const u8* s, usize len, u32 runtime_radix) {
  constexpr bool is_signed = ::std::is_signed_v<T>;
  const u32 radix = Fixed ? Fixed : runtime_radix;
  if (len == 0) return fail<T>(IntErrorKind::Empty);

  const u8* p = s;
  const u8* end = s + len;
  bool positive = true;
  if (s[0] == '+' || s[0] == '-') {
    if (len == 1) return fail<T>(IntErrorKind::InvalidDigit);
    if (s[0] == '+') {
      ++p;
    } else if constexpr (is_signed) {
      positive = false;
      ++p;
    }
    // An unsigned type keeps the '-', which the digit test rejects.
  }

  const usize digits = static_cast<usize>(end - p);
  const usize safe = is_signed ? 2 * sizeof(T) - 1 : 2 * sizeof(T);
  T value = 0;
  const T r = static_cast<T>(radix);
  // Up to `safe` digits of a radix up to 16 cannot overflow, so they need no checks. That
  // covers a whole short input; a longer one takes its first `safe` digits the same way, which
  // gives exactly what the checked loop would, since none of its tests can fire on them.
  if (radix <= 16) {
    const u8* stop = digits <= safe ? end : p + safe;
    if (positive) {
      for (; p != stop; ++p) {
        u32 d = digit_value(*p, radix);
        if (d >= radix) return fail<T>(IntErrorKind::InvalidDigit);
        value = static_cast<T>(value * r + static_cast<T>(d));
      }
    } else {
      for (; p != stop; ++p) {
        u32 d = digit_value(*p, radix);
        if (d >= radix) return fail<T>(IntErrorKind::InvalidDigit);
        value = static_cast<T>(value * r - static_cast<T>(d));
      }
    }
    if (p == end) return Ok(value);
  }

  // The multiplication starts before the digit is decoded so that their latencies overlap;
  // a non-digit is reported even when the value has already overflowed.
  if (positive) {
    for (; p != end; ++p) {
      T mul;
      bool mul_over = __builtin_mul_overflow(value, r, &mul);
      u32 d = digit_value(*p, radix);
      if (d >= radix) return fail<T>(IntErrorKind::InvalidDigit);
      if (mul_over) return fail<T>(IntErrorKind::PosOverflow);
      if (__builtin_add_overflow(mul, static_cast<T>(d), &value))
        return fail<T>(IntErrorKind::PosOverflow);
    }
  } else {
    // Downward accumulation, so the most negative value parses without overflow.
    for (; p != end; ++p) {
      T mul;
      bool mul_over = __builtin_mul_overflow(value, r, &mul);
      u32 d = digit_value(*p, radix);
      if (d >= radix) return fail<T>(IntErrorKind::InvalidDigit);
      if (mul_over) return fail<T>(IntErrorKind::NegOverflow);
      if (__builtin_sub_overflow(mul, static_cast<T>(d), &value))
        return fail<T>(IntErrorKind::NegOverflow);
    }
  }
  return Ok(value);
}

template <class T>
inline Result<T, ParseIntError> parse_int(const u8* s, usize len, u32 radix) {
  if (radix < 2 || radix > 36) from_ascii_radix_panic(radix);
  if (radix == 10) return parse_int_in<T, 10>(s, len, radix);
  if (radix == 16) return parse_int_in<T, 16>(s, len, radix);
  return parse_int_in<T, 0>(s, len, radix);
}

template <class T>
struct Parser {
  static inline Result<T, ParseIntError> parse(Slice<u8> src, u32 radix) {
    return parse_int<T>(src.data(), src.len(), radix);
  }
};

template <class T>
struct Parser<NonZero<T>> {
  static inline Result<NonZero<T>, ParseIntError> parse(Slice<u8> src, u32 radix) {
    auto r = parse_int<T>(src.data(), src.len(), radix);
    if (r.is_err()) return Err(r.error());
    if (*r == 0) return Err(ParseIntError(IntErrorKind::Zero));
    return Ok(NonZero<T>::new_unchecked(*r));
  }
};

}  // namespace from_ascii_detail

}  // namespace vela::core::num
