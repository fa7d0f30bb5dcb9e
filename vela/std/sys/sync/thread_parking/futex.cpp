#include "vela/std/sys/sync/thread_parking/futex.h"

namespace vela::std::sys::sync::thread_parking::futex {

using pal::unix::futex::futex_wait;

void Parker::park_slow() const {
  for (;;) {
    futex_wait(&state_, PARKED);
    u32 expected = NOTIFIED;
    if (state_.compare_exchange_strong(expected, EMPTY, Ordering::Acquire, Ordering::Relaxed))
      return;
  }
}

void Parker::park_timeout(Duration timeout) const {
  if (state_.fetch_sub(1, Ordering::Acquire) == NOTIFIED) return;
  futex_wait(&state_, PARKED, timeout);
  // A timeout consumes nothing; a token that arrived meanwhile is consumed here.
  state_.exchange(EMPTY, Ordering::Acquire);
}

}  // namespace vela::std::sys::sync::thread_parking::futex
