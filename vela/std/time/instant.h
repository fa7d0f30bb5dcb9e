// Instant: a reading of the monotonic clock, comparable only with other instants of this
// process. It never goes backwards; differences that would be negative saturate to zero.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/core/time/duration.h"
#include "vela/std/sys/pal/unix/time.h"

namespace vela::std::time {

using core::panic::location::Location;
using core::time::Duration;

namespace detail {
// "overflow when adding duration to instant" / "overflow when subtracting duration from
// instant", shared by Instant and SystemTime.
[[noreturn]] void overflow_adding_to_instant(const Location& loc);
[[noreturn]] void overflow_subtracting_from_instant(const Location& loc);
}  // namespace detail

class Instant {
  using Timespec = sys::pal::unix::time::Timespec;

 public:
  // One clock_gettime(CLOCK_MONOTONIC) call.
  static Instant now() { return Instant(Timespec::now(sys::pal::unix::time::Clock::Monotonic)); }

  [[nodiscard]] constexpr Option<Instant> checked_add(Duration d) const {
    auto t = t_.checked_add_duration(d);
    if (t.is_none()) return None;
    return Instant(*t);
  }
  [[nodiscard]] constexpr Option<Instant> checked_sub(Duration d) const {
    auto t = t_.checked_sub_duration(d);
    if (t.is_none()) return None;
    return Instant(*t);
  }
  // self - earlier, or nothing when `earlier` is in fact later.
  [[nodiscard]] constexpr Option<Duration> checked_duration_since(Instant earlier) const {
    auto d = t_.sub_timespec(earlier.t_);
    if (d.is_err()) return None;
    return *d;
  }
  // self - earlier, zero when `earlier` is later.
  constexpr Duration duration_since(Instant earlier) const {
    return checked_duration_since(earlier).unwrap_or(Duration());
  }
  constexpr Duration saturating_duration_since(Instant earlier) const {
    return duration_since(earlier);
  }
  // Time since this instant, zero if the clock reading is somehow earlier.
  Duration elapsed() const { return now().duration_since(*this); }

  constexpr Instant add(Duration d, const Location& loc = Location::caller()) const {
    auto r = checked_add(d);
    if (r.is_none()) detail::overflow_adding_to_instant(loc);
    return *r;
  }
  constexpr Instant sub(Duration d, const Location& loc = Location::caller()) const {
    auto r = checked_sub(d);
    if (r.is_none()) detail::overflow_subtracting_from_instant(loc);
    return *r;
  }
  friend constexpr Instant operator+(Instant a, Duration d) { return a.add(d); }
  friend constexpr Instant operator-(Instant a, Duration d) { return a.sub(d); }
  friend constexpr Duration operator-(Instant a, Instant b) { return a.duration_since(b); }
  constexpr Instant& operator+=(Duration d) { return *this = add(d); }
  constexpr Instant& operator-=(Duration d) { return *this = sub(d); }

  friend constexpr bool operator==(const Instant&, const Instant&) = default;
  friend constexpr bool operator<(const Instant& a, const Instant& b) { return a.t_ < b.t_; }
  friend constexpr bool operator>(const Instant& a, const Instant& b) { return b.t_ < a.t_; }
  friend constexpr bool operator<=(const Instant& a, const Instant& b) { return !(b.t_ < a.t_); }
  friend constexpr bool operator>=(const Instant& a, const Instant& b) { return !(a.t_ < b.t_); }

  constexpr const Timespec& as_timespec() const { return t_; }
  static constexpr Instant from_timespec(Timespec t) { return Instant(t); }

 private:
  constexpr explicit Instant(Timespec t) : t_(t) {}
  Timespec t_;
};

}  // namespace vela::std::time

namespace vela::core::fmt {
// Instant { tv_sec: 12, tv_nsec: 345 }
template <>
struct Debug<std::time::Instant> {
  static Result fmt(const std::time::Instant& i, Formatter& f);
};
}  // namespace vela::core::fmt
