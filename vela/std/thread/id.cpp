/*
 * Draws thread ids from one process-wide counter and keeps each thread's id in a thread-local.
 */
#include "vela/std/thread/id.h"

#include "vela/core/sync/atomic.h"

#include "vela/core/panicking/panic.h"

namespace vela::std::thread {

namespace {
Atomic<u64> COUNTER{0};
}

ThreadId ThreadId::new_() {
  u64 last = COUNTER.load(Ordering::Relaxed);
  for (;;) {
    // Stopping at the maximum keeps the counter from wrapping, which would hand out 0, the
    // unassigned marker, and then repeat ids.
    if (last == ~u64{0})
      core::panicking::panic("failed to generate unique thread ID: bitspace exhausted");
    if (COUNTER.compare_exchange_weak(last, last + 1, Ordering::Relaxed)) return ThreadId(last + 1);
  }
}

namespace current::id {

thread_local constinit u64 ID = 0;

ThreadId init() {
  if (ID == 0) ID = ThreadId::new_().as_u64();
  return ThreadId::from_u64(ID);
}

}  // namespace current::id

}  // namespace vela::std::thread
