/*
 * Keeps one atomic panic count for the process, and a count and an in-hook flag for each thread,
 * which increase raises, finished_panic_hook partly resets and decrease takes back at the catch.
 */
#include "vela/std/panicking/panic_count.h"

namespace vela::std::panicking::panic_count {

Atomic<u64> GLOBAL_PANIC_COUNT{0};

namespace {

// Plain thread-locals with constant initializers: no construction, no destructor to register.
thread_local u64 LOCAL_PANIC_COUNT = 0;
thread_local bool IN_PANIC_HOOK = false;

}  // namespace

MustAbort increase(bool run_panic_hook) {
  u64 global = GLOBAL_PANIC_COUNT.fetch_add(1, Ordering::Relaxed) + 1;
  // Bit 63 is the sign bit of an i64, so with the flag set the first panic yields 2^63 + 1, which
  // reads as negative.
  if (static_cast<i64>(global) <= 0) return MustAbort::AlwaysAbort;
  if (IN_PANIC_HOOK) return MustAbort::PanicInHook;
  LOCAL_PANIC_COUNT += 1;
  IN_PANIC_HOOK = run_panic_hook;
  return MustAbort::No;
}

void decrease() {
  GLOBAL_PANIC_COUNT.fetch_sub(1, Ordering::Relaxed);
  LOCAL_PANIC_COUNT -= 1;
  IN_PANIC_HOOK = false;
}

void finished_panic_hook() {
  IN_PANIC_HOOK = false;
}

u64 get_count() {
  return LOCAL_PANIC_COUNT;
}

bool is_zero_slow_path() {
  return LOCAL_PANIC_COUNT == 0;
}

void set_always_abort() {
  GLOBAL_PANIC_COUNT.fetch_or(ALWAYS_ABORT_FLAG, Ordering::Relaxed);
}

}  // namespace vela::std::panicking::panic_count
