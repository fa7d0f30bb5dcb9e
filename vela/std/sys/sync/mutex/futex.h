// The low-level mutex: one futex word, 0 unlocked, 1 locked, 2 locked with possible sleepers.
//
// Lock and unlock are one atomic instruction when uncontended; only contention reaches the
// out-of-line path, and unlock enters the kernel only when the word says someone may sleep.
#pragma once

#include "vela/core/sync/atomic.h"

#include "vela/std/sys/pal/unix/futex.h"
#include "vela/std/sys/sync/tsan.h"
#include "vela/types.h"

namespace vela::std::sys::sync::mutex::futex {

using pal::unix::futex::Futex;

class Mutex {
 public:
  static constexpr u32 UNLOCKED = 0;
  static constexpr u32 LOCKED = 1;
  static constexpr u32 CONTENDED = 2;

  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  bool try_lock() const {
    return tsan::try_acquire(this, 0, [this] { return try_lock_word(); });
  }

  void lock() const {
    tsan::pre_lock(this, 0);
    if (!try_lock_word()) lock_contended();
    tsan::post_lock(this, 0);
  }

  void unlock() const {
    tsan::pre_unlock(this, 0);
    if (futex_.exchange(UNLOCKED, Ordering::Release) == CONTENDED) wake();
    tsan::post_unlock(this, 0);
  }

  // The futex word, for the condition variable and for inspection.
  const Futex& futex() const { return futex_; }

  void lock_contended() const;
  void wake() const;

 private:
  bool try_lock_word() const {
    u32 expected = UNLOCKED;
    return futex_.compare_exchange_strong(expected, LOCKED, Ordering::Acquire, Ordering::Relaxed);
  }

  mutable Futex futex_{UNLOCKED};
};

}  // namespace vela::std::sys::sync::mutex::futex
