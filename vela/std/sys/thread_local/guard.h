// The guard key: one process-wide pthread key whose destructor is the thread-exit routine.
//
// Setting the key for a thread makes the C library call `run` when that thread exits, after
// every destructor registered with `__cxa_thread_atexit_impl`. `run` runs the fallback
// destructor list and then the runtime's per-thread cleanup, which releases the thread's own
// handle; so thread-local values are destroyed first and the handle is released last.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/types.h"

namespace vela::std::sys::thread_local_::guard {

// The key number plus nothing else: 0 means "not created yet", so key 0 is never used.
inline constexpr usize KEY_SENTVAL = 0;
extern Atomic<usize> DTORS;

// Makes sure `run` is called when the calling thread exits. Creating the key fails only when
// the process is out of keys: the fatal runtime error "out of TLS keys".
void enable();

// The exit routine (the key's destructor).
void run(void* unused);

}  // namespace vela::std::sys::thread_local_::guard
