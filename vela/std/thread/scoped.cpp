/*
 * Counts the running threads of a scope and parks the scope's owner until the count reaches zero.
 * The Release decrement pairs with the Acquire load in num_running_threads, so an owner that reads
 * 0 also sees the panic flag and what the scoped threads wrote before it.
 */
#include "vela/std/thread/scoped.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/panicking/panic.h"

namespace vela::std::thread::scoped {

void ScopeData::increment_num_running_threads() {
  if (num_running_threads_.fetch_add(1, Ordering::Relaxed) >= (~usize{0} >> 1)) {
    decrement_num_running_threads(false);
    core::panicking::panic("too many running threads in thread scope");
  }
}

void ScopeData::decrement_num_running_threads(bool panic) {
  if (panic) a_thread_panicked_.store(true, Ordering::Relaxed);
  if (num_running_threads_.fetch_sub(1, Ordering::Release) == 1) main_thread_.unpark();
}

// An unpark token can come from elsewhere, so the count is read again after each park.
void wait_for_scoped_threads(const ScopeData& data) {
  while (data.num_running_threads() != 0) data.main_thread().park();
}

void panic_a_scoped_thread_panicked(const Location& loc) {
  core::panicking::panic("a scoped thread panicked", loc);
}

}  // namespace vela::std::thread::scoped

namespace vela::core::fmt {

Result Debug<std::thread::scoped::Scope>::fmt(const std::thread::scoped::Scope& s, Formatter& f) {
  const std::thread::scoped::ScopeData& d = s.data();
  const usize running = d.num_running_threads();
  const bool panicked = d.a_thread_panicked();
  return f.debug_struct("Scope")
      .field("num_running_threads", running)
      .field("a_thread_panicked", panicked)
      .field("main_thread", d.main_thread())
      .finish_non_exhaustive();
}

}  // namespace vela::core::fmt
