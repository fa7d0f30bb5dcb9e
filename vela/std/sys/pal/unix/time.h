// Timespec: a reading of a kernel clock as signed seconds plus nanoseconds, and the clocks.
//
// Both public clock types (the monotonic Instant and the real-time SystemTime) are a Timespec
// inside. Negative seconds are times before the epoch, with the nanoseconds counted forward
// from the second, so (-1, 900000000) is 0.1 s before it. Arithmetic with a Duration is exact
// over the whole range of both types (a Duration above the signed range still adds to a
// negative time) and reports overflow only when the true result does not fit.
#pragma once

#include <time.h>

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/time/duration.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

// GNU dialects predefine `unix` as 1, which would turn the namespace below into a number.
#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::time {

using core::time::Duration;
using core::time::NANOS_PER_SEC;

// The clocks the library reads, by their kernel ids.
enum class Clock : i32 { Realtime = 0, Monotonic = 1 };

class Timespec {
 public:
  constexpr Timespec() = default;

  // Seconds and nanoseconds as the kernel or a file system reports them; nanoseconds outside
  // 0..999999999 (negative ones included) are refused.
  // The error is the static "invalid timestamp" of kind InvalidData.
  [[nodiscard]] static io::Result<Timespec> new_(i64 secs, i64 nsecs) {
    if (static_cast<u64>(nsecs) >= NANOS_PER_SEC) return core::result::Err(invalid_timestamp());
    return core::result::Ok(Timespec(secs, static_cast<u32>(nsecs)));
  }
  static io::Error invalid_timestamp();
  static constexpr Timespec zero() { return Timespec(); }

  // One clock_gettime call, inline so that reading a clock costs what the C library's call
  // costs. A failure (which Linux never reports for these clocks) panics.
  static Timespec now(Clock clock) {
    timespec t;
    if (__builtin_expect(clock_gettime(static_cast<clockid_t>(clock), &t) != 0, 0)) clock_failed();
    if (__builtin_expect(static_cast<u64>(t.tv_nsec) >= NANOS_PER_SEC, 0)) invalid_reading();
    return Timespec(t.tv_sec, static_cast<u32>(t.tv_nsec));
  }

  constexpr i64 tv_sec() const { return tv_sec_; }
  constexpr u32 tv_nsec() const { return tv_nsec_; }

  [[nodiscard]] constexpr Option<Timespec> checked_add_duration(Duration d) const {
    i128 secs = static_cast<i128>(tv_sec_) + static_cast<i128>(d.as_secs());
    u32 nsec = tv_nsec_ + d.subsec_nanos();
    if (nsec >= NANOS_PER_SEC) {
      nsec -= NANOS_PER_SEC;
      secs += 1;
    }
    return fits(secs, nsec);
  }

  [[nodiscard]] constexpr Option<Timespec> checked_sub_duration(Duration d) const {
    i128 secs = static_cast<i128>(tv_sec_) - static_cast<i128>(d.as_secs());
    i32 nsec = static_cast<i32>(tv_nsec_) - static_cast<i32>(d.subsec_nanos());
    if (nsec < 0) {
      nsec += static_cast<i32>(NANOS_PER_SEC);
      secs -= 1;
    }
    return fits(secs, static_cast<u32>(nsec));
  }

  // self - other as a Duration when self >= other; otherwise the failure holds other - self.
  // Any two Timespecs are at most 2^64 - 1 s apart, so the difference always fits.
  [[nodiscard]] constexpr core::result::Result<Duration, Duration> sub_timespec(
      const Timespec& other) const {
    if (*this >= other) {
      u64 secs = static_cast<u64>(tv_sec_) - static_cast<u64>(other.tv_sec_);  // wraps exactly
      u32 nsec;
      if (tv_nsec_ >= other.tv_nsec_) {
        nsec = tv_nsec_ - other.tv_nsec_;
      } else {
        secs -= 1;
        nsec = tv_nsec_ + NANOS_PER_SEC - other.tv_nsec_;
      }
      return core::result::Ok(Duration::new_(secs, nsec));
    }
    auto reverse = other.sub_timespec(*this);
    return core::result::Err(*reverse);
  }

  friend constexpr bool operator==(const Timespec&, const Timespec&) = default;
  friend constexpr bool operator<(const Timespec& a, const Timespec& b) {
    return a.tv_sec_ != b.tv_sec_ ? a.tv_sec_ < b.tv_sec_ : a.tv_nsec_ < b.tv_nsec_;
  }
  friend constexpr bool operator>(const Timespec& a, const Timespec& b) { return b < a; }
  friend constexpr bool operator<=(const Timespec& a, const Timespec& b) { return !(b < a); }
  friend constexpr bool operator>=(const Timespec& a, const Timespec& b) { return !(a < b); }

 private:
  // "called `Result::unwrap()` on an `Err` value: " and the OS error or the invalid-timestamp
  // error.
  [[noreturn]] static void clock_failed();
  [[noreturn]] static void invalid_reading();

  constexpr Timespec(i64 secs, u32 nsec) : tv_sec_(secs), tv_nsec_(nsec) {}
  static constexpr Option<Timespec> fits(i128 secs, u32 nsec) {
    if (secs < static_cast<i128>(INT64_MIN) || secs > static_cast<i128>(INT64_MAX)) return None;
    return Timespec(static_cast<i64>(secs), nsec);
  }

  i64 tv_sec_ = 0;
  u32 tv_nsec_ = 0;
};

}  // namespace vela::std::sys::pal::unix::time
