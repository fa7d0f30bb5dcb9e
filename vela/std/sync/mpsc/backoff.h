// Backoff for the lock-free queues: a short spin with the processor's pause hint that doubles
// per step, then yielding the processor, and after that the caller blocks.
#pragma once

#include "vela/types.h"

namespace vela::std::sync::mpsc::backoff {

// Yields the processor (sched_yield); defined with the waiting context.
void yield_processor();

class Backoff {
 public:
  static constexpr u32 SPIN_LIMIT = 6;
  static constexpr u32 YIELD_LIMIT = 10;

  // After a failed compare-and-swap: a short spin, the other thread is making progress.
  void spin() {
    const u32 n = step_ < SPIN_LIMIT ? step_ : SPIN_LIMIT;
    for (u32 i = 0; i < (1u << n); ++i) __builtin_ia32_pause();
    if (step_ <= SPIN_LIMIT) ++step_;
  }
  // While waiting for another thread to finish a step: spin, then yield.
  void snooze() {
    if (step_ <= SPIN_LIMIT) {
      for (u32 i = 0; i < (1u << step_); ++i) __builtin_ia32_pause();
    } else {
      yield_processor();
    }
    if (step_ <= YIELD_LIMIT) ++step_;
  }
  // Whether waiting longer should block instead.
  bool is_completed() const { return step_ > YIELD_LIMIT; }

 private:
  u32 step_ = 0;
};

}  // namespace vela::std::sync::mpsc::backoff
