// The Linux futex, the one kernel primitive under every lock of the library.
//
// A futex word is an aligned 32-bit atomic. `futex_wait` sleeps while the word holds an expected
// value; `futex_wake` and `futex_wake_all` wake sleepers. All operations are process-private.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/core/time/duration.h"
#include "vela/types.h"

// GNU dialects predefine `unix` as 1, which would turn the namespace below into a number.
#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::futex {

using Primitive = u32;
using Futex = Atomic<u32>;

// Sleeps while `*futex == expected`. Returns false only when `timeout` expired; every other
// return (a wake, a changed value, a spurious wake-up) is true and the caller re-checks.
// The timeout becomes an absolute deadline on the monotonic clock once, so a wait interrupted
// by a signal resumes towards the same deadline; a timeout too large to add to the clock
// means no limit.
bool futex_wait(const Futex* futex, u32 expected, Option<core::time::Duration> timeout = None);

// Wakes at most one sleeper; true when one was woken.
bool futex_wake(const Futex* futex);

// Wakes every sleeper.
void futex_wake_all(const Futex* futex);

}  // namespace vela::std::sys::pal::unix::futex
