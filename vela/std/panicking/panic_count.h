// Panic counts: how many threads are panicking, and how deep the calling thread is.
//
// GLOBAL_PANIC_COUNT counts panicking threads in bits 0-62; bit 63 is the always-abort flag,
// under which every new panic aborts at once. The per-thread state is the thread's own count
// and whether it is running the panic hook right now.
#pragma once

#include "vela/core/sync/atomic.h"

#include "vela/types.h"

namespace vela::std::panicking::panic_count {

inline constexpr u64 ALWAYS_ABORT_FLAG = u64{1} << 63;

extern Atomic<u64> GLOBAL_PANIC_COUNT;

// The answer of `increase`.
enum class MustAbort : u8 {
  No,           // go on: the thread's count rose
  AlwaysAbort,  // the always-abort flag is set
  PanicInHook,  // the thread panicked inside its own panic hook
};

// Counts a new panic; `run_panic_hook` sets the in-hook flag for the hook that follows.
MustAbort increase(bool run_panic_hook);
// Lets the thread's count and the global count fall again: a catch ended a panic.
void decrease();
// The hook has returned.
void finished_panic_hook();
// The calling thread's count.
u64 get_count();
// Whether the calling thread's count is 0; asked only after the global count was non-zero.
bool is_zero_slow_path();
// Whether no thread at all is panicking, else the thread's own answer.
inline bool count_is_zero() {
  if ((GLOBAL_PANIC_COUNT.load(Ordering::Relaxed) & ~ALWAYS_ABORT_FLAG) == 0) return true;
  return is_zero_slow_path();
}
// Sets the always-abort flag for the rest of the process (a forked child does this).
void set_always_abort();

}  // namespace vela::std::panicking::panic_count

namespace vela::std::panicking {
// Whether the calling thread is panicking (unwinding or in a hook).
inline bool panicking() {
  return !panic_count::count_is_zero();
}
}  // namespace vela::std::panicking
