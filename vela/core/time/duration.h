// Duration: a span of time in whole seconds plus nanoseconds below one second.
//
// The range is 2^64 seconds (about 584 billion years) at nanosecond resolution. Arithmetic never
// wraps: each operation has a `checked_` form that returns nothing on overflow, a `saturating_`
// form that stops at the bounds, and an operator that panics with a fixed message. The
// invariant `nanos < NANOS_PER_SEC` holds for every value.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::core::time {

inline constexpr u32 NANOS_PER_SEC = 1'000'000'000;
inline constexpr u32 NANOS_PER_MILLI = 1'000'000;
inline constexpr u32 NANOS_PER_MICRO = 1'000;
inline constexpr u64 MILLIS_PER_SEC = 1'000;
inline constexpr u64 MICROS_PER_SEC = 1'000'000;

using panic::location::Location;

// Why a float could not become a Duration.
class TryFromFloatSecsError {
 public:
  enum class Kind : u8 { Negative, OverflowOrNan };
  constexpr explicit TryFromFloatSecsError(Kind kind) : kind_(kind) {}
  constexpr Kind kind() const { return kind_; }
  // "cannot convert float seconds to Duration: value is negative" or "... value is either too
  // big or NaN".
  Str description() const;
  friend constexpr bool operator==(TryFromFloatSecsError, TryFromFloatSecsError) = default;

 private:
  Kind kind_;
};

namespace detail {
[[noreturn]] void overflow_in_new(const Location& loc);
[[noreturn]] void overflow_adding(const Location& loc);
[[noreturn]] void overflow_subtracting(const Location& loc);
[[noreturn]] void overflow_multiplying(const Location& loc);
[[noreturn]] void divide_by_zero(const Location& loc);
[[noreturn]] void float_conversion_failed(TryFromFloatSecsError e, const Location& loc);
}  // namespace detail

class Duration {
 public:
  constexpr Duration() = default;

  static const Duration ZERO;
  static const Duration MAX;
  static const Duration SECOND;
  static const Duration MILLISECOND;
  static const Duration MICROSECOND;
  static const Duration NANOSECOND;

  // Carries whole seconds out of `nanos`; panics with "overflow in Duration::new" when the
  // seconds overflow.
  static constexpr Duration new_(u64 secs, u32 nanos, const Location& loc = Location::caller()) {
    if (nanos < NANOS_PER_SEC) return Duration(secs, nanos);
    u64 total;
    if (__builtin_add_overflow(secs, static_cast<u64>(nanos / NANOS_PER_SEC), &total))
      detail::overflow_in_new(loc);
    return Duration(total, nanos % NANOS_PER_SEC);
  }
  static constexpr Duration from_secs(u64 secs) { return Duration(secs, 0); }
  static constexpr Duration from_millis(u64 millis) {
    return Duration(millis / MILLIS_PER_SEC,
                    static_cast<u32>(millis % MILLIS_PER_SEC) * NANOS_PER_MILLI);
  }
  static constexpr Duration from_micros(u64 micros) {
    return Duration(micros / MICROS_PER_SEC,
                    static_cast<u32>(micros % MICROS_PER_SEC) * NANOS_PER_MICRO);
  }
  static constexpr Duration from_nanos(u64 nanos) {
    return Duration(nanos / NANOS_PER_SEC, static_cast<u32>(nanos % NANOS_PER_SEC));
  }
  // Minutes and hours; panic with "overflow in Duration::from_mins" / "from_hours" past MAX.
  static Duration from_mins(u64 mins, const Location& loc = Location::caller());
  static Duration from_hours(u64 hours, const Location& loc = Location::caller());

  // Exact conversions from float seconds: the nanoseconds are the value's fraction rounded to
  // the nearest nanosecond (ties to even). Negative values (other than -0.0), NaN and values
  // of 2^64 seconds or more fail.
  [[nodiscard]] static core::result::Result<Duration, TryFromFloatSecsError> try_from_secs_f64(
      f64 secs);
  [[nodiscard]] static core::result::Result<Duration, TryFromFloatSecsError> try_from_secs_f32(
      f32 secs);
  // The same, panicking with the error's text.
  static Duration from_secs_f64(f64 secs, const Location& loc = Location::caller());
  static Duration from_secs_f32(f32 secs, const Location& loc = Location::caller());

  constexpr bool is_zero() const { return secs_ == 0 && nanos_ == 0; }
  constexpr u64 as_secs() const { return secs_; }
  constexpr u32 subsec_millis() const { return nanos_ / NANOS_PER_MILLI; }
  constexpr u32 subsec_micros() const { return nanos_ / NANOS_PER_MICRO; }
  constexpr u32 subsec_nanos() const { return nanos_; }
  constexpr u128 as_millis() const {
    return static_cast<u128>(secs_) * MILLIS_PER_SEC + nanos_ / NANOS_PER_MILLI;
  }
  constexpr u128 as_micros() const {
    return static_cast<u128>(secs_) * MICROS_PER_SEC + nanos_ / NANOS_PER_MICRO;
  }
  constexpr u128 as_nanos() const { return static_cast<u128>(secs_) * NANOS_PER_SEC + nanos_; }
  constexpr f64 as_secs_f64() const {
    return static_cast<f64>(secs_) + static_cast<f64>(nanos_) / static_cast<f64>(NANOS_PER_SEC);
  }
  constexpr f32 as_secs_f32() const {
    return static_cast<f32>(secs_) + static_cast<f32>(nanos_) / static_cast<f32>(NANOS_PER_SEC);
  }
  constexpr f64 as_millis_f64() const {
    return static_cast<f64>(secs_) * 1e3 + static_cast<f64>(nanos_) / 1e6;
  }

  [[nodiscard]] constexpr Option<Duration> checked_add(Duration rhs) const {
    u64 secs;
    if (__builtin_add_overflow(secs_, rhs.secs_, &secs)) return None;
    u32 nanos = nanos_ + rhs.nanos_;
    if (nanos >= NANOS_PER_SEC) {
      nanos -= NANOS_PER_SEC;
      if (__builtin_add_overflow(secs, u64{1}, &secs)) return None;
    }
    return Duration(secs, nanos);
  }
  [[nodiscard]] constexpr Option<Duration> checked_sub(Duration rhs) const {
    u64 secs;
    if (__builtin_sub_overflow(secs_, rhs.secs_, &secs)) return None;
    u32 nanos;
    if (nanos_ >= rhs.nanos_) {
      nanos = nanos_ - rhs.nanos_;
    } else {
      if (secs == 0) return None;
      --secs;
      nanos = nanos_ + NANOS_PER_SEC - rhs.nanos_;
    }
    return Duration(secs, nanos);
  }
  [[nodiscard]] constexpr Option<Duration> checked_mul(u32 rhs) const {
    u64 total_nanos = static_cast<u64>(nanos_) * rhs;
    u64 extra = total_nanos / NANOS_PER_SEC;
    u64 secs;
    if (__builtin_mul_overflow(secs_, static_cast<u64>(rhs), &secs)) return None;
    if (__builtin_add_overflow(secs, extra, &secs)) return None;
    return Duration(secs, static_cast<u32>(total_nanos % NANOS_PER_SEC));
  }
  [[nodiscard]] constexpr Option<Duration> checked_div(u32 rhs) const {
    if (rhs == 0) return None;
    u64 secs = secs_ / rhs;
    u64 carry = secs_ - secs * rhs;
    u64 extra = carry * NANOS_PER_SEC / rhs;
    u32 nanos = static_cast<u32>(nanos_ / rhs + extra);
    return Duration(secs, nanos);
  }
  constexpr Duration saturating_add(Duration rhs) const {
    return checked_add(rhs).unwrap_or(max_value());
  }
  constexpr Duration saturating_sub(Duration rhs) const {
    return checked_sub(rhs).unwrap_or(Duration());
  }
  constexpr Duration saturating_mul(u32 rhs) const {
    return checked_mul(rhs).unwrap_or(max_value());
  }
  constexpr Duration abs_diff(Duration other) const {
    return *this > other ? *checked_sub(other) : *other.checked_sub(*this);
  }

  // Panicking forms of the checked operations, naming the caller's location.
  constexpr Duration add(Duration rhs, const Location& loc = Location::caller()) const {
    Option<Duration> r = checked_add(rhs);
    if (r.is_none()) detail::overflow_adding(loc);
    return *r;
  }
  constexpr Duration sub(Duration rhs, const Location& loc = Location::caller()) const {
    Option<Duration> r = checked_sub(rhs);
    if (r.is_none()) detail::overflow_subtracting(loc);
    return *r;
  }
  constexpr Duration mul(u32 rhs, const Location& loc = Location::caller()) const {
    Option<Duration> r = checked_mul(rhs);
    if (r.is_none()) detail::overflow_multiplying(loc);
    return *r;
  }
  constexpr Duration div(u32 rhs, const Location& loc = Location::caller()) const {
    Option<Duration> r = checked_div(rhs);
    if (r.is_none()) detail::divide_by_zero(loc);
    return *r;
  }
  // Float scaling through seconds; panics as from_secs_f64 does when the result is out of range.
  Duration mul_f64(f64 rhs, const Location& loc = Location::caller()) const;
  Duration div_f64(f64 rhs, const Location& loc = Location::caller()) const;
  f64 div_duration_f64(Duration rhs) const { return as_secs_f64() / rhs.as_secs_f64(); }

  // "overflow when adding durations", "overflow when subtracting durations", "overflow when
  // multiplying duration by scalar", "divide by zero error when dividing duration by scalar".
  friend constexpr Duration operator+(Duration a, Duration b) { return a.add(b); }
  friend constexpr Duration operator-(Duration a, Duration b) { return a.sub(b); }
  friend constexpr Duration operator*(Duration a, u32 b) { return a.mul(b); }
  friend constexpr Duration operator*(u32 a, Duration b) { return b.mul(a); }
  friend constexpr Duration operator/(Duration a, u32 b) { return a.div(b); }
  constexpr Duration& operator+=(Duration b) { return *this = add(b); }
  constexpr Duration& operator-=(Duration b) { return *this = sub(b); }
  constexpr Duration& operator*=(u32 b) { return *this = mul(b); }
  constexpr Duration& operator/=(u32 b) { return *this = div(b); }

  friend constexpr bool operator==(Duration, Duration) = default;
  friend constexpr bool operator<(Duration a, Duration b) {
    return a.secs_ != b.secs_ ? a.secs_ < b.secs_ : a.nanos_ < b.nanos_;
  }
  friend constexpr bool operator>(Duration a, Duration b) { return b < a; }
  friend constexpr bool operator<=(Duration a, Duration b) { return !(b < a); }
  friend constexpr bool operator>=(Duration a, Duration b) { return !(a < b); }

 private:
  constexpr Duration(u64 secs, u32 nanos) : secs_(secs), nanos_(nanos) {}
  static constexpr Duration max_value() { return Duration(~u64{0}, NANOS_PER_SEC - 1); }

  u64 secs_ = 0;
  u32 nanos_ = 0;
};

inline constexpr Duration Duration::ZERO{};
inline constexpr Duration Duration::MAX = Duration::max_value();
inline constexpr Duration Duration::SECOND = Duration::from_secs(1);
inline constexpr Duration Duration::MILLISECOND = Duration::from_millis(1);
inline constexpr Duration Duration::MICROSECOND = Duration::from_micros(1);
inline constexpr Duration Duration::NANOSECOND = Duration::from_nanos(1);

}  // namespace vela::core::time

namespace vela::core::fmt {

// The unit form: "1.5s", "1ms", "1.5µs", "0ns". A precision fixes the number of fraction digits
// (rounding half up, with the carry reaching the integer part); '+' prefixes a plus sign; a
// width pads with the fill, default alignment left.
template <>
struct Debug<time::Duration> {
  static Result fmt(const time::Duration& d, Formatter& f);
};
template <>
struct Display<time::TryFromFloatSecsError> {
  static Result fmt(const time::TryFromFloatSecsError& e, Formatter& f);
};
// TryFromFloatSecsError { kind: Negative } or { kind: OverflowOrNan }.
template <>
struct Debug<time::TryFromFloatSecsError> {
  static Result fmt(const time::TryFromFloatSecsError& e, Formatter& f);
};

}  // namespace vela::core::fmt

namespace vela {
using core::time::Duration;
}  // namespace vela
