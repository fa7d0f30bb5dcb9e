// The runtime entry's process-wide state and shutdown steps, as the rest of the library uses
// them: std::process::exit runs the same shutdown, the panic report names the main thread.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/types.h"

namespace vela::std::rt {

// Flushes standard output and releases the main thread's signal stack, once per process.
void cleanup();

// Lets exactly one thread go on to the C library's exit; a second caller on the same thread
// panics without unwinding, callers on other threads wait forever.
void unique_thread_exit();

// The main thread's id (0 until the runtime entry records it).
extern Atomic<u64> MAIN;

}  // namespace vela::std::rt
