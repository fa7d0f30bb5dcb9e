// Decimal digit arithmetic of the slow path.
#include "vela/core/num/dec2flt/decimal_seq.h"

#include "vela/core/num/dec2flt/common.h"
#include "vela/core/num/dec2flt/number.h"

namespace vela::core::num::dec2flt::decimal_seq {

using common::is_8digits;
using common::is_digit;
using common::read_u64;
using common::write_u64;

// Nearest integer to 0.d1d2d3... * 10^decimal_point, ties to even. Digits 3085 with point 3 are
// 308.5: n is 308, the 5 is the last digit and 8 is even, so the result is 308, or 309 when
// truncated says that more digits followed.
u64 DecimalSeq::round() const {
  if (num_digits == 0 || decimal_point < 0) return 0;
  if (decimal_point >= static_cast<i32>(MAX_DIGITS_WITHOUT_OVERFLOW)) return ~u64{0};
  usize dp = static_cast<usize>(decimal_point);
  u64 n = 0;
  for (usize i = 0; i < dp; i++) {
    n *= 10;
    if (i < num_digits) n += digits[i];
  }
  bool round_up = false;
  if (dp < num_digits) {
    round_up = digits[dp] >= 5;
    if (digits[dp] == 5 && dp + 1 == num_digits) {
      // Exactly half of what is known: dropped digits decide, else even.
      round_up = truncated || (dp != 0 && (digits[dp - 1] & 1) != 0);
    }
  }
  if (round_up) n += 1;
  return n;
}

// How many digits a multiplication by 2^shift adds: the table's count, or one less when the digits
// compare below those of 5^shift. With shift 3, 124 sorts before 125 and its product 992 gains
// none, while 125 becomes 1000 and gains one.
usize number_of_digits_decimal_left_shift(const DecimalSeq& d, usize shift) {
  shift &= 63;
  u16 x_a = LEFT_SHIFT_TABLE[shift];
  u16 x_b = LEFT_SHIFT_TABLE[shift + 1];
  // The top five bits hold the count, the low eleven the start of the digits of 5^shift; the next
  // entry's start ends them.
  usize num_new_digits = x_a >> 11;
  usize pow5_a = x_a & 0x7FF;
  usize pow5_b = x_b & 0x7FF;
  const u8* pow5 = LEFT_SHIFT_POW5 + pow5_a;
  for (usize i = 0; i < pow5_b - pow5_a; i++) {
    if (i >= d.num_digits) return num_new_digits - 1;
    if (d.digits[i] == pow5[i]) continue;
    return d.digits[i] < pow5[i] ? num_new_digits - 1 : num_new_digits;
  }
  return num_new_digits;
}

// Multiplies by 2^shift in place, back to front, so that no digit is overwritten before it is
// read. For 1234 and shift 4, the last digit gives 64: 4 is written and 6 carried. n stays below
// 10 * 2^shift, so shift may be at most 60.
void DecimalSeq::left_shift(usize shift) {
  if (num_digits == 0) return;
  usize num_new_digits = number_of_digits_decimal_left_shift(*this, shift);
  usize read_index = num_digits;
  usize write_index = num_digits + num_new_digits;
  u64 n = 0;
  // From the last digit to the first, carrying the product upwards.
  while (read_index != 0) {
    read_index -= 1;
    write_index -= 1;
    n += static_cast<u64>(digits[read_index]) << shift;
    u64 quotient = n / 10;
    u64 remainder = n - 10 * quotient;
    if (write_index < MAX_DIGITS) {
      digits[write_index] = static_cast<u8>(remainder);
    } else if (remainder > 0) {
      truncated = true;
    }
    n = quotient;
  }
  // The remaining carry fills the new leading places, so the predicted digit count must be exact
  // for write_index to end at 0.
  while (n > 0) {
    write_index -= 1;
    u64 quotient = n / 10;
    u64 remainder = n - 10 * quotient;
    if (write_index < MAX_DIGITS) {
      digits[write_index] = static_cast<u8>(remainder);
    } else if (remainder > 0) {
      truncated = true;
    }
    n = quotient;
  }
  num_digits += num_new_digits;
  if (num_digits > MAX_DIGITS) num_digits = MAX_DIGITS;
  decimal_point += static_cast<i32>(num_new_digits);
  trim();
}

// Long division by 2^shift, in place, with the same limit of 60. 19744 with point 5 and shift 5
// reads 197 before the quotient is non-zero, so the point becomes 3; then 197, 54 and 224 give the
// digits 6, 1 and 7.
void DecimalSeq::right_shift(usize shift) {
  usize read_index = 0;
  usize write_index = 0;
  u64 n = 0;
  // Read digits until the quotient has a first non-zero digit.
  while ((n >> shift) == 0) {
    if (read_index < num_digits) {
      n = 10 * n + digits[read_index];
      read_index += 1;
    } else if (n == 0) {
      return;
    } else {
      // Zeros past the last digit count as read, so that the point moves for them too.
      while ((n >> shift) == 0) {
        n *= 10;
        read_index += 1;
      }
      break;
    }
  }
  decimal_point -= static_cast<i32>(read_index) - 1;
  if (decimal_point < -DECIMAL_POINT_RANGE) {
    // Zero for every float type.
    num_digits = 0;
    decimal_point = 0;
    truncated = false;
    return;
  }
  u64 mask = (u64{1} << shift) - 1;
  while (read_index < num_digits) {
    u8 new_digit = static_cast<u8>(n >> shift);
    n = 10 * (n & mask) + digits[read_index];
    read_index += 1;
    digits[write_index] = new_digit;
    write_index += 1;
  }
  while (n > 0) {
    u8 new_digit = static_cast<u8>(n >> shift);
    n = 10 * (n & mask);
    if (write_index < MAX_DIGITS) {
      digits[write_index] = new_digit;
      write_index += 1;
    } else if (new_digit > 0) {
      truncated = true;
    }
  }
  num_digits = write_index;
  trim();
}

// Checks no grammar: the text must already be a valid number without a sign.
void parse_decimal_seq(Slice<u8> text, DecimalSeq& d) {
  d.num_digits = 0;
  d.decimal_point = 0;
  d.truncated = false;

  const u8* const start = text.data();
  const u8* const end = start + text.len();
  const u8* p = start;

  // Positions are counted in 64 bits and the point is clamped at the end, so
  // that texts longer than 2^31 digits cannot wrap it.
  i64 point = 0;

  while (p != end && *p == '0') p++;
  while (p != end && is_digit(*p)) d.try_add_digit(static_cast<u8>(*p++ - '0'));
  if (p != end && *p == '.') {
    p++;
    const u8* first = p;
    // Leading zeros of the fraction only matter through the point.
    if (d.num_digits == 0) {
      while (p != end && *p == '0') p++;
    }
    while (end - p >= 8 && d.num_digits + 8 < DecimalSeq::MAX_DIGITS) {
      u64 v = read_u64(p);
      if (!is_8digits(v)) break;
      write_u64(d.digits + d.num_digits, v - 0x3030303030303030ull);
      d.num_digits += 8;
      p += 8;
    }
    while (p != end && is_digit(*p)) d.try_add_digit(static_cast<u8>(*p++ - '0'));
    point = -(p - first);
  }
  if (d.num_digits != 0) {
    // Trailing zeros are not significant: drop them and move the point.
    usize n_trailing_zeros = 0;
    for (const u8* q = p; q != start;) {
      --q;
      if (*q == '0') {
        n_trailing_zeros += 1;
      } else if (*q != '.') {
        break;
      }
    }
    // For `00012.3400e2` six digits were counted and point is -4; dropping two zeros leaves four
    // digits and makes it -4 + 2 + 4 = 2, and the exponent then brings it to 4.
    point += static_cast<i64>(n_trailing_zeros);
    d.num_digits -= n_trailing_zeros;
    point += static_cast<i64>(d.num_digits);
    if (d.num_digits > DecimalSeq::MAX_DIGITS) {
      // The last digit is non-zero after the trim, so what is cut off here is more than zeros.
      d.truncated = true;
      d.num_digits = DecimalSeq::MAX_DIGITS;
    }
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    p++;
    bool neg_exp = false;
    if (p != end && (*p == '-' || *p == '+')) {
      neg_exp = *p == '-';
      p++;
    }
    i64 exp_num = 0;
    while (p != end && is_digit(*p)) {
      // Once saturated, further digits are consumed but not added, which keeps exp_num from
      // overflowing.
      if (exp_num < number::EXPONENT_SATURATION) exp_num = 10 * exp_num + (*p - '0');
      p++;
    }
    point += neg_exp ? -exp_num : exp_num;
  }
  constexpr i64 POINT_CLAMP = i64{1} << 24;  // far beyond zero and infinity
  if (point > POINT_CLAMP) point = POINT_CLAMP;
  if (point < -POINT_CLAMP) point = -POINT_CLAMP;
  d.decimal_point = static_cast<i32>(point);
  // round() reads up to 19 digits.
  for (usize i = d.num_digits; i < DecimalSeq::MAX_DIGITS_WITHOUT_OVERFLOW; i++) d.digits[i] = 0;
}

}  // namespace vela::core::num::dec2flt::decimal_seq
