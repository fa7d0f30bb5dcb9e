// SystemTime: a reading of the real-time clock, comparable with UNIX_EPOCH and with file
// times. The clock may be set backwards, so differences report a later argument as an error.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/time/duration.h"
#include "vela/std/sys/pal/unix/time.h"
#include "vela/std/time/instant.h"

namespace vela::std::time {

// How much later the argument of `duration_since` was than the receiver.
class SystemTimeError {
 public:
  constexpr explicit SystemTimeError(Duration d) : d_(d) {}
  constexpr Duration duration() const { return d_; }
  friend constexpr bool operator==(const SystemTimeError&, const SystemTimeError&) = default;

 private:
  Duration d_;
};

class SystemTime {
  using Timespec = sys::pal::unix::time::Timespec;

 public:
  // One clock_gettime(CLOCK_REALTIME) call.
  static SystemTime now() {
    return SystemTime(Timespec::now(sys::pal::unix::time::Clock::Realtime));
  }

  [[nodiscard]] constexpr Option<SystemTime> checked_add(Duration d) const {
    auto t = t_.checked_add_duration(d);
    if (t.is_none()) return None;
    return SystemTime(*t);
  }
  [[nodiscard]] constexpr Option<SystemTime> checked_sub(Duration d) const {
    auto t = t_.checked_sub_duration(d);
    if (t.is_none()) return None;
    return SystemTime(*t);
  }
  // self - earlier, or the reverse difference as an error when `earlier` is later.
  [[nodiscard]] constexpr core::result::Result<Duration, SystemTimeError> duration_since(
      SystemTime earlier) const {
    auto d = t_.sub_timespec(earlier.t_);
    if (d.is_err()) return core::result::Err(SystemTimeError(d.error()));
    return core::result::Ok(*d);
  }
  [[nodiscard]] core::result::Result<Duration, SystemTimeError> elapsed() const {
    return now().duration_since(*this);
  }

  constexpr SystemTime add(Duration d, const Location& loc = Location::caller()) const {
    auto r = checked_add(d);
    if (r.is_none()) detail::overflow_adding_to_instant(loc);
    return *r;
  }
  constexpr SystemTime sub(Duration d, const Location& loc = Location::caller()) const {
    auto r = checked_sub(d);
    if (r.is_none()) detail::overflow_subtracting_from_instant(loc);
    return *r;
  }
  friend constexpr SystemTime operator+(SystemTime a, Duration d) { return a.add(d); }
  friend constexpr SystemTime operator-(SystemTime a, Duration d) { return a.sub(d); }
  constexpr SystemTime& operator+=(Duration d) { return *this = add(d); }
  constexpr SystemTime& operator-=(Duration d) { return *this = sub(d); }

  friend constexpr bool operator==(const SystemTime&, const SystemTime&) = default;
  friend constexpr bool operator<(const SystemTime& a, const SystemTime& b) { return a.t_ < b.t_; }
  friend constexpr bool operator>(const SystemTime& a, const SystemTime& b) { return b.t_ < a.t_; }
  friend constexpr bool operator<=(const SystemTime& a, const SystemTime& b) {
    return !(b.t_ < a.t_);
  }
  friend constexpr bool operator>=(const SystemTime& a, const SystemTime& b) {
    return !(a.t_ < b.t_);
  }

  constexpr const Timespec& as_timespec() const { return t_; }
  static constexpr SystemTime from_timespec(Timespec t) { return SystemTime(t); }

 private:
  constexpr explicit SystemTime(Timespec t) : t_(t) {}
  Timespec t_;
};

// 1970-01-01 00:00:00 UTC.
inline constexpr SystemTime UNIX_EPOCH =
    SystemTime::from_timespec(sys::pal::unix::time::Timespec());

}  // namespace vela::std::time

namespace vela::core::fmt {
// SystemTime { tv_sec: -1, tv_nsec: 900000000 }
template <>
struct Debug<std::time::SystemTime> {
  static Result fmt(const std::time::SystemTime& t, Formatter& f);
};
// "second time provided was later than self", written without padding.
template <>
struct Display<std::time::SystemTimeError> {
  static Result fmt(const std::time::SystemTimeError& e, Formatter& f);
};
// SystemTimeError(1.5s)
template <>
struct Debug<std::time::SystemTimeError> {
  static Result fmt(const std::time::SystemTimeError& e, Formatter& f);
};
}  // namespace vela::core::fmt
