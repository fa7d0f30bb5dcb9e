// The number grammar's parser, inlined where it is used.
#pragma once

#include "vela/core/num/dec2flt/common.h"
#include "vela/core/num/dec2flt/number.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"

namespace vela::core::num::dec2flt::parse {

using number::Number;

namespace detail {

using common::is_8digits;
using common::is_digit;
using common::parse_8digits;
using common::read_u64;

// Once the significand reaches 10^18, one more digit could overflow it.
constexpr u64 MIN_19DIGIT_INT = 1000000000000000000ull;

// Accumulates the digits at p into x, eight at a time where possible; the
// value wraps silently (the caller re-reads when there were too many).
inline const u8* try_parse_digits(const u8* p, const u8* end, u64& x) {
  while (end - p >= 8) {
    u64 v = read_u64(p);
    if (!is_8digits(v)) break;
    x = x * 100000000 + parse_8digits(v);
    p += 8;
  }
  while (p != end && is_digit(*p)) {
    x = x * 10 + (*p - '0');
    p++;
  }
  return p;
}

// Accumulates digits while x is below 10^18: at most 19 significant digits.
inline const u8* try_parse_19digits(const u8* p, const u8* end, u64& x) {
  while (x < MIN_19DIGIT_INT && p != end && is_digit(*p)) {
    x = x * 10 + (*p - '0');
    p++;
  }
  return p;
}

// The explicit exponent after 'e' or 'E': an optional sign and at least one
// digit. Digits past EXPONENT_SATURATION are read but no longer accumulated,
// so huge exponents saturate instead of wrapping.
inline bool parse_scientific(const u8*& p, const u8* end, i64& out) {
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    p++;
  }
  if (p == end || !is_digit(*p)) return false;
  i64 exponent = 0;
  while (p != end && is_digit(*p)) {
    if (exponent < number::EXPONENT_SATURATION) exponent = 10 * exponent + (*p - '0');
    p++;
  }
  out = negative ? -exponent : exponent;
  return true;
}

}  // namespace detail

// The body of parse_number, inlined into the parser itself.
[[gnu::always_inline]] inline Option<Number> parse_number_impl(Slice<u8> s) {
  using namespace detail;
  const u8* const start = s.data();
  const u8* const end = start + s.len();
  const u8* p = start;

  // Integer digits.
  u64 mantissa = 0;
  const u8* digits_start = p;
  p = try_parse_digits(p, end, mantissa);
  isize n_digits = p - digits_start;
  const u8* int_end = p;

  // Fraction digits.
  isize n_after_dot = 0;
  i64 exponent = 0;
  if (p != end && *p == '.') {
    p++;
    const u8* before = p;
    p = try_parse_digits(p, end, mantissa);
    n_after_dot = p - before;
    exponent = -static_cast<i64>(n_after_dot);
  }
  n_digits += n_after_dot;
  if (n_digits == 0) return None;

  // Explicit exponent.
  i64 exp_number = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    p++;
    if (!parse_scientific(p, end, exp_number)) return None;
    exponent += exp_number;
  }
  if (p != end) return None;

  if (n_digits <= 19) return Number{exponent, mantissa, false, false};

  // More than 19 digits: leading zeros (and the point) do not count. With
  // more than 19 significant digits the significand wrapped; read the first
  // 19 again and remember that digits were dropped.
  n_digits -= 19;
  for (const u8* q = digits_start; q != end && (*q == '.' || *q == '0'); q++) {
    if (*q == '0') n_digits -= 1;
  }
  if (n_digits <= 0) return Number{exponent, mantissa, false, false};

  mantissa = 0;
  const u8* q = try_parse_19digits(digits_start, int_end, mantissa);
  if (mantissa >= MIN_19DIGIT_INT) {
    // Stopped inside the integer part: the unread integer digits scale up.
    exponent = int_end - q;
  } else {
    // The integer part ran out; continue into the fraction after the point.
    q += 1;
    const u8* before = q;
    q = try_parse_19digits(q, end, mantissa);
    exponent = -(q - before);
  }
  exponent += exp_number;
  return Number{exponent, mantissa, false, true};
}

}  // namespace vela::core::num::dec2flt::parse
