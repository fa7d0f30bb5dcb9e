#include "vela/std/thread/id.h"

#include <atomic>

#include "vela/core/panicking/panic.h"

namespace vela::std::thread {

namespace {
::std::atomic<u64> COUNTER{0};
}

ThreadId ThreadId::new_() {
  u64 last = COUNTER.load(::std::memory_order_relaxed);
  for (;;) {
    if (last == ~u64{0})
      core::panicking::panic("failed to generate unique thread ID: bitspace exhausted");
    if (COUNTER.compare_exchange_weak(last, last + 1, ::std::memory_order_relaxed))
      return ThreadId(last + 1);
  }
}

namespace current::id {

thread_local u64 ID = 0;

ThreadId get_or_init() {
  if (ID == 0) ID = ThreadId::new_().as_u64();
  return ThreadId::from_u64(ID);
}

}  // namespace current::id

}  // namespace vela::std::thread
