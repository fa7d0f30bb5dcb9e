// The slow path's number: up to 768 decimal digits and a decimal point,
// enough to decide the rounding of every 64-bit value exactly.
#pragma once

#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::num::dec2flt::decimal_seq {

class DecimalSeq {
 public:
  // Digits kept; more are dropped and remembered in `truncated`.
  static constexpr usize MAX_DIGITS = 768;
  // Digits that round() turns into a u64 without overflow.
  static constexpr usize MAX_DIGITS_WITHOUT_OVERFLOW = 19;
  // The decimal point is kept within +-2047; beyond that the value is zero or
  // infinite for every float type.
  static constexpr i32 DECIMAL_POINT_RANGE = 2047;

  // Digits in use (may exceed MAX_DIGITS while parsing).
  usize num_digits = 0;
  // The value is 0.d1d2... * 10^decimal_point.
  i32 decimal_point = 0;
  // Non-zero digits were dropped.
  bool truncated = false;
  // Digit values 0-9, not ASCII.
  u8 digits[MAX_DIGITS];

  // Appends a digit, counting but not storing it beyond MAX_DIGITS.
  void try_add_digit(u8 digit) {
    if (num_digits < MAX_DIGITS) digits[num_digits] = digit;
    num_digits += 1;
  }

  // Drops trailing zero digits.
  void trim() {
    while (num_digits != 0 && digits[num_digits - 1] == 0) num_digits -= 1;
  }

  // The integer part, rounded to nearest with ties to even (a tie with
  // dropped digits rounds up); all ones when it has more than 19 digits.
  u64 round() const;

  // Multiplies by 2^shift (shift at most 60).
  void left_shift(usize shift);

  // Divides by 2^shift (shift at most 60).
  void right_shift(usize shift);
};

// Parses text already known to match the number grammar.
void parse_decimal_seq(Slice<u8> s, DecimalSeq& out);

// For shift s: the count of new leading digits of a multiplication by 2^s
// (high 5 bits) and the offset of the digits of 5^s in LEFT_SHIFT_POW5.
extern const u16 LEFT_SHIFT_TABLE[65];
// The decimal digits of 5^1, 5^2, ..., 5^60, concatenated.
extern const u8 LEFT_SHIFT_POW5[1308];

// The new leading digits of multiplying d by 2^shift: the count of the table,
// one less when d's digits compare below those of 5^shift.
usize number_of_digits_decimal_left_shift(const DecimalSeq& d, usize shift);

}  // namespace vela::core::num::dec2flt::decimal_seq
