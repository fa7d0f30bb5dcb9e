// The low-level condition variable: one futex word used as a wrapping notification counter.
//
// A waiter reads the counter before it unlocks the mutex and sleeps only while the counter
// still holds that value, so a notification that lands between the unlock and the sleep makes
// the sleep return at once: no wake-up is lost. Spurious wake-ups happen; callers loop on
// their condition.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/core/time/duration.h"
#include "vela/std/sys/pal/unix/futex.h"
#include "vela/std/sys/sync/mutex/futex.h"
#include "vela/types.h"

namespace vela::std::sys::sync::condvar::futex {

using core::time::Duration;
using mutex::futex::Mutex;
using pal::unix::futex::Futex;

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  void notify_one() const {
    futex_.fetch_add(1, Ordering::Relaxed);
    pal::unix::futex::futex_wake(&futex_);
  }
  void notify_all() const {
    futex_.fetch_add(1, Ordering::Relaxed);
    pal::unix::futex::futex_wake_all(&futex_);
  }

  // Unlocks `mutex` (held by the caller), sleeps until notified (or spuriously), re-locks it.
  void wait(const Mutex& mutex) const { wait_optional_timeout(mutex, None); }
  // The same with a time limit; false when the limit expired. The mutex is re-locked either
  // way. A limit too large for the clock waits without one.
  [[nodiscard]] bool wait_timeout(const Mutex& mutex, Duration timeout) const {
    return wait_optional_timeout(mutex, timeout);
  }

  // The counter, for inspection.
  const Futex& futex() const { return futex_; }

 private:
  bool wait_optional_timeout(const Mutex& mutex, Option<Duration> timeout) const;

  mutable Futex futex_{0};
};

}  // namespace vela::std::sys::sync::condvar::futex
