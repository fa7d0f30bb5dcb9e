// The stack-overflow guard's process-level steps, as the runtime entry calls them.
#pragma once

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::stack_overflow {

// Installs the guard for the main thread (signal handlers, alternate stack, guard record).
void init();
// Releases the main thread's alternate signal stack and its guard record.
void cleanup();

}  // namespace vela::std::sys::pal::unix::stack_overflow
