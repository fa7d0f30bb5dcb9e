// The shared record of a thread scope: how many of its threads still run, whether one of them
// panicked without being joined, and the thread that waits for them.
#pragma once

#include "vela/core/sync/atomic.h"
#include "vela/std/thread/thread.h"
#include "vela/types.h"

namespace vela::std::thread::scoped {

class ScopeData {
 public:
  explicit ScopeData(Thread main_thread) : main_thread_(static_cast<Thread&&>(main_thread)) {}
  ScopeData(const ScopeData&) = delete;
  ScopeData& operator=(const ScopeData&) = delete;

  // Before a scoped thread exists. More than the signed maximum panics with "too many running
  // threads in thread scope" (the count is put back first).
  void increment_num_running_threads();
  // After a scoped thread's result was dropped or taken; `panic`: it held a panic nobody took.
  // The last one unparks the waiting thread.
  void decrement_num_running_threads(bool panic);

  usize num_running_threads() const { return num_running_threads_.load(Ordering::Acquire); }
  bool a_thread_panicked() const { return a_thread_panicked_.load(Ordering::Relaxed); }
  const Thread& main_thread() const { return main_thread_; }

 private:
  Atomic<usize> num_running_threads_{0};
  Atomic<bool> a_thread_panicked_{false};
  Thread main_thread_;
};

}  // namespace vela::std::thread::scoped
