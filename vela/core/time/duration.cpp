// Duration: the panics of its operators, the float conversions and the unit Debug form.

#include "vela/core/time/duration.h"

#include <cstring>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::time {

namespace detail {
// Converts float seconds to a Duration with integer arithmetic on the bits of the double, and
// prints a Duration in the largest unit with a nonzero integer part, or in ns for zero. The f32
// and panicking conversions and the float scaling all end in try_from_secs_f64, so its range
// checks and rounding hold for them too. Debug picks the unit from the unrounded value, then
// passes integer, remainder and divisor to fmt_decimal, which rounds on decimal digits. The detail
// functions do not return, so callers can read a result straight after checking it.
void overflow_in_new(const Location& loc) {
  panicking::panic("overflow in Duration::new", loc);
}
void overflow_adding(const Location& loc) {
  panicking::panic("overflow when adding durations", loc);
}
void overflow_subtracting(const Location& loc) {
  panicking::panic("overflow when subtracting durations", loc);
}
void overflow_multiplying(const Location& loc) {
  panicking::panic("overflow when multiplying duration by scalar", loc);
}
void divide_by_zero(const Location& loc) {
  panicking::panic("divide by zero error when dividing duration by scalar", loc);
}
void float_conversion_failed(TryFromFloatSecsError e, const Location& loc) {
  panicking::panic(e.description(), loc);
}
}  // namespace detail

Str TryFromFloatSecsError::description() const {
  return kind_ == Kind::Negative
             ? Str("cannot convert float seconds to Duration: value is negative")
             : Str("cannot convert float seconds to Duration: value is either too big or NaN");
}

Duration Duration::from_mins(u64 mins, const Location& loc) {
  u64 secs;
  // The private constructor checks nothing, so overflow must be caught here: 307445734561825860
  // minutes still fit, one more does not.
  if (__builtin_mul_overflow(mins, u64{60}, &secs))
    panicking::panic("overflow in Duration::from_mins", loc);
  return Duration(secs, 0);
}

Duration Duration::from_hours(u64 hours, const Location& loc) {
  u64 secs;
  if (__builtin_mul_overflow(hours, u64{3600}, &secs))
    panicking::panic("overflow in Duration::from_hours", loc);
  return Duration(secs, 0);
}

core::result::Result<Duration, TryFromFloatSecsError> Duration::try_from_secs_f64(f64 secs) {
  using Error = TryFromFloatSecsError;
  // NaN is the one value unequal to itself. It needs its own test because the sign test below is
  // false for it.
  if (secs != secs) return core::result::Err(Error(Error::Kind::OverflowOrNan));
  // -0.0 is not less than 0, so it passes and becomes zero; negative infinity stops here as
  // Negative.
  if (secs < 0) return core::result::Err(Error(Error::Kind::Negative));
  u64 bits;
  ::std::memcpy(&bits, &secs, sizeof bits);
  // The shift leaves the sign bit just above the 11 exponent bits, and the mask drops it, so -0.0
  // gives 0.
  const u32 biased = static_cast<u32>(bits >> 52) & 0x7FF;
  // Zero and subnormals are far below a nanosecond.
  if (biased == 0) return core::result::Ok(Duration());
  if (biased == 0x7FF) return core::result::Err(Error(Error::Kind::OverflowOrNan));
  // Restores the implicit leading one of a normal double. For 1.5 the mantissa is 3 * 2^51 and exp
  // is -52.
  const u64 mantissa = (bits & ((u64{1} << 52) - 1)) | (u64{1} << 52);
  const int exp = static_cast<int>(biased) - 1075;  // value = mantissa * 2^exp
  if (exp >= 0) {
    // mantissa has 53 significant bits; 2^64 or more does not fit.
    if (exp >= 12) return core::result::Err(Error(Error::Kind::OverflowOrNan));
    // With exp at most 11, a 53-bit mantissa stays below 2^64, so no bits are shifted out.
    return core::result::Ok(Duration(mantissa << exp, 0));
  }
  const int shift = -exp;
  // Below 2^-48 s the value rounds to zero nanoseconds.
  if (shift > 100) return core::result::Ok(Duration());
  // Shifting a u64 by 64 or more is undefined, and the whole part is already 0 at such shifts.
  const u64 whole = shift >= 64 ? 0 : mantissa >> shift;
  // shift is 1 to 100 here, so the fraction times 10^9 stays below 2^83 and fits a u128.
  const u128 mask = (u128{1} << shift) - 1;
  const u128 frac = static_cast<u128>(mantissa) & mask;
  // The fraction in nanoseconds, exactly, then rounded to nearest with ties to even.
  const u128 scaled = frac * NANOS_PER_SEC;
  u64 nanos = static_cast<u64>(scaled >> shift);
  const u128 rest = scaled & mask;
  const u128 half = u128{1} << (shift - 1);
  // 2^-10 s is exactly 976562.5 ns and stays at the even 976562; 3 * 2^-10 s is 2929687.5 ns and
  // goes up to 2929688.
  if (rest > half || (rest == half && (nanos & 1))) ++nanos;
  // Rounding can reach a full second, which would break the nanos invariant. whole is below 2^53
  // here, so adding one cannot overflow.
  if (nanos == NANOS_PER_SEC) return core::result::Ok(Duration(whole + 1, 0));
  return core::result::Ok(Duration(whole, static_cast<u32>(nanos)));
}

core::result::Result<Duration, TryFromFloatSecsError> Duration::try_from_secs_f32(f32 secs) {
  // Every f32 is exactly an f64, so the exact conversion of the wider type is exact here too.
  return try_from_secs_f64(static_cast<f64>(secs));
}

Duration Duration::from_secs_f64(f64 secs, const Location& loc) {
  auto r = try_from_secs_f64(secs);
  if (r.is_err()) detail::float_conversion_failed(r.error(), loc);
  return *r;
}

Duration Duration::from_secs_f32(f32 secs, const Location& loc) {
  auto r = try_from_secs_f32(secs);
  if (r.is_err()) detail::float_conversion_failed(r.error(), loc);
  return *r;
}

// The product is formed in f64, so a long duration can lose low nanoseconds before rounding.
Duration Duration::mul_f64(f64 rhs, const Location& loc) const {
  return from_secs_f64(rhs * as_secs_f64(), loc);
}

// Dividing by zero yields an infinity or NaN, so it panics with a float conversion text, not
// through divide_by_zero.
Duration Duration::div_f64(f64 rhs, const Location& loc) const {
  return from_secs_f64(as_secs_f64() / rhs, loc);
}

}  // namespace vela::core::time

namespace vela::core::fmt {

namespace {

constexpr usize FRACTION_DIGITS = 9;

// Writes `n` '0' characters.
Result write_zeros(Formatter& f, usize n) {
  static constexpr char ZEROS[] = "0000000000000000";
  while (n > 0) {
    // ZEROS holds 16 characters, so longer runs go out in pieces: 20 zeros are written as 16 and
    // 4.
    usize chunk = n < 16 ? n : 16;
    VELA_FMT_TRY(f.write_str(Str(ZEROS, chunk)));
    n -= chunk;
  }
  return ok();
}

// Renders `integer` "." `fraction` `suffix`, where `fraction / divisor` is the first digit
// after the point, honouring precision (exact round-half-up with carry), the '+' flag and
// the width.
Result fmt_decimal(Formatter& f, u64 integer, u32 fraction, u32 divisor, Str suffix,
                   usize suffix_chars) {
  char digits[FRACTION_DIGITS];
  ::std::memset(digits, '0', sizeof digits);
  const Option<usize> precision = f.precision();
  const usize max_digits =
      precision.is_some() && *precision < FRACTION_DIGITS ? *precision : FRACTION_DIGITS;
  usize written = 0;
  // Stopping at a zero remainder drops trailing zeros; the '0' prefill supplies them when a
  // precision asks for more digits.
  while (fraction > 0 && written < max_digits) {
    digits[written++] = static_cast<char>('0' + fraction / divisor);
    fraction %= divisor;
    divisor /= 10;
  }

  // Round half up on what is left, carrying through the written digits into the integer.
  bool integer_overflowed = false;
  // After the last possible digit both fraction and divisor are 0, so without the first test an
  // exact value would round up.
  if (fraction > 0 && fraction >= divisor * 5) {
    bool carry = true;
    // 1.9996 s at precision 3 has digits 999 and 600000 left against a divisor of 100000: each 9
    // turns to 0 and the integer becomes 2. At precision 0 the loop is skipped and the carry goes
    // straight to the integer.
    for (usize i = written; carry && i > 0; --i) {
      if (digits[i - 1] < '9') {
        ++digits[i - 1];
        carry = false;
      } else {
        digits[i - 1] = '0';
      }
    }
    if (carry) {
      // Incrementing the largest u64 would wrap to 0, so 2^64 is flagged and printed from a
      // literal.
      if (integer == ~u64{0})
        integer_overflowed = true;
      else
        ++integer;
    }
  }

  const usize end =
      precision.is_some() ? (*precision < FRACTION_DIGITS ? *precision : FRACTION_DIGITS) : written;
  // Digits past the ninth are plain zeros: precision 12 gives end 9 and shown 12, so three are
  // appended.
  const usize shown = precision.is_some() ? *precision : written;

  char int_buf[20];
  usize int_len;
  if (integer_overflowed) {
    ::std::memcpy(int_buf, "18446744073709551616", 20);
    int_len = 20;
  } else {
    usize pos = sizeof int_buf;
    u64 n = integer;
    // Fills the buffer from its end; the do-while makes 0 print one digit.
    do {
      int_buf[--pos] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    int_len = sizeof int_buf - pos;
    ::std::memmove(int_buf, int_buf + pos, int_len);
  }

  const Str prefix = f.flag_plus() ? Str("+") : Str("");
  auto emit = [&](Formatter& out) -> Result {
    VELA_FMT_TRY(out.write_str(prefix));
    VELA_FMT_TRY(out.write_str(Str(int_buf, int_len)));
    if (end > 0) {
      VELA_FMT_TRY(out.write_str(Str(".")));
      VELA_FMT_TRY(out.write_str(Str(digits, end)));
      VELA_FMT_TRY(write_zeros(out, shown - end));
    }
    return out.write_str(suffix);
  };

  const Option<usize> width = f.width();
  if (width.is_none()) return emit(f);
  // Counts characters rather than bytes, hence suffix_chars: the micro sign takes two bytes in
  // UTF-8.
  const usize length = prefix.len() + suffix_chars + int_len + (end > 0 ? 1 + shown : 0);
  // Also keeps the subtraction below from wrapping.
  if (*width <= length) return emit(f);
  auto post = f.write_padding(static_cast<u16>(*width - length), Alignment::Left);
  if (post.is_err()) return err();
  VELA_FMT_TRY(emit(f));
  return post->write(f);
}

}  // namespace

Result Debug<time::Duration>::fmt(const time::Duration& d, Formatter& f) {
  using time::NANOS_PER_MICRO;
  using time::NANOS_PER_MILLI;
  const u32 nanos = d.subsec_nanos();
  // The divisor is a tenth of the unit, the weight of the first fraction digit.
  if (d.as_secs() > 0) return fmt_decimal(f, d.as_secs(), nanos, time::NANOS_PER_SEC / 10, "s", 1);
  if (nanos >= NANOS_PER_MILLI)
    return fmt_decimal(f, nanos / NANOS_PER_MILLI, nanos % NANOS_PER_MILLI, NANOS_PER_MILLI / 10,
                       "ms", 2);
  if (nanos >= NANOS_PER_MICRO)
    return fmt_decimal(f, nanos / NANOS_PER_MICRO, nanos % NANOS_PER_MICRO, NANOS_PER_MICRO / 10,
                       "\u00b5s", 2);
  return fmt_decimal(f, nanos, 0, 1, "ns", 2);
}

Result Display<time::TryFromFloatSecsError>::fmt(const time::TryFromFloatSecsError& e,
                                                 Formatter& f) {
  return f.pad(e.description());
}

Result Debug<time::TryFromFloatSecsError>::fmt(const time::TryFromFloatSecsError& e, Formatter& f) {
  // DebugVerbatim makes the name appear bare, as in kind: Negative.
  const DebugVerbatim kind{e.kind() == time::TryFromFloatSecsError::Kind::Negative
                               ? Str("Negative")
                               : Str("OverflowOrNan")};
  return f.debug_struct_field1_finish("TryFromFloatSecsError", "kind", kind);
}

}  // namespace vela::core::fmt
