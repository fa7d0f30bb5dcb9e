// Parking, sleeping and yielding the calling thread.
//
// `park` consumes the calling thread's unpark token, or sleeps until another thread leaves one
// (Thread::unpark); spurious wake-ups do not end it. `park_timeout` gives up after the time,
// consuming a token that arrived meanwhile. If the thread's handle cannot be had (its
// thread-local data is already destroyed), parking is the fatal runtime error "an irrecoverable
// error occurred while synchronizing threads": a panic must not unwind out of a wait.
//
// `sleep` lasts at least the whole duration even when signals interrupt it, and a zero
// duration makes no system call; `sleep_until` a past instant returns at once.
#pragma once

#include "vela/core/num/nonzero.h"
#include "vela/core/time/duration.h"
#include "vela/std/io/error.h"
#include "vela/std/thread/current.h"
#include "vela/std/time/instant.h"
#include "vela/types.h"

namespace vela::std::thread {

namespace functions {
// The calling thread's handle for parking; the fatal error above when there is none.
Thread handle_for_parking();
}  // namespace functions

inline void park() {
  const usize raw = current::CURRENT;
  if (__builtin_expect(raw > current::DESTROYED, 1))
    return reinterpret_cast<const thread_impl::Inner*>(raw)->parker.park();
  functions::handle_for_parking().park();
}

inline void park_timeout(Duration timeout) {
  const usize raw = current::CURRENT;
  if (__builtin_expect(raw > current::DESTROYED, 1))
    return reinterpret_cast<const thread_impl::Inner*>(raw)->parker.park_timeout(timeout);
  functions::handle_for_parking().park_timeout(timeout);
}

// park_timeout of ms / 1000 seconds and (ms mod 1000) milliseconds.
inline void park_timeout_ms(u32 ms) {
  park_timeout(Duration::new_(ms / 1000, (ms % 1000) * 1'000'000));
}

void sleep(Duration duration);
// sleep of ms / 1000 seconds and (ms mod 1000) milliseconds.
void sleep_ms(u32 ms);
void sleep_until(time::Instant deadline);
void yield_now();

// An estimate of how many threads the program can usefully run at once: the CPUs this thread
// may run on, capped by the CPU quota of the process's control group (at least 1), with the
// number of online processors as the fallback. Re-reads the affinity mask and the cgroup files
// on every call, so call it rarely (when sizing a pool, say).
[[nodiscard]] io::Result<core::num::NonZero<usize>> available_parallelism();

}  // namespace vela::std::thread
