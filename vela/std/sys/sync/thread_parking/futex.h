// The thread parker: one futex word in each thread handle that lets its thread sleep until
// another thread leaves it a token.
//
// EMPTY (0): no token, nobody parked. NOTIFIED (1): a token waits to be consumed. PARKED (-1):
// the owner is parked or about to sleep. Tokens do not accumulate: several unparks before one
// park leave one token. Only the owning thread parks; any thread unparks.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/core/time/duration.h"
#include "vela/std/sys/pal/unix/futex.h"
#include "vela/types.h"

namespace vela::std::sys::sync::thread_parking::futex {

using core::time::Duration;
using pal::unix::futex::Futex;

class Parker {
 public:
  static constexpr u32 EMPTY = 0;
  static constexpr u32 NOTIFIED = 1;
  static constexpr u32 PARKED = ~u32{0};

  constexpr Parker() = default;
  Parker(const Parker&) = delete;
  Parker& operator=(const Parker&) = delete;

  // Consumes a waiting token, or sleeps until one arrives (spurious wake-ups do not end it).
  void park() const {
    // NOTIFIED -> EMPTY consumes the token; EMPTY -> PARKED announces the sleep.
    if (state_.fetch_sub(1, Ordering::Acquire) == NOTIFIED) return;
    park_slow();
  }
  // As park, but gives up after `timeout`; the word is EMPTY afterwards either way.
  void park_timeout(Duration timeout) const;
  // Leaves a token and wakes the owner if it is parked.
  void unpark() const {
    if (state_.exchange(NOTIFIED, Ordering::Release) == PARKED)
      pal::unix::futex::futex_wake(&state_);
  }

  // The word, for inspection.
  const Futex& state() const { return state_; }

 private:
  void park_slow() const;

  mutable Futex state_{EMPTY};
};

}  // namespace vela::std::sys::sync::thread_parking::futex
