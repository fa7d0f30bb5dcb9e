// The runtime's per-thread cleanup, the last step of a thread's exit routine.
#pragma once

namespace vela::std::rt {

// Marks the current-thread slot DESTROYED and releases the handle it owned, if any. Runs after
// every thread-local value of the thread was destroyed.
void thread_cleanup();

}  // namespace vela::std::rt
