// Barrier: lets a fixed number of threads wait until all of them have arrived.
//
// Each arrival counts itself under the barrier's mutex; the last one of a generation is the
// leader: it resets the count, starts the next generation and wakes the others. The barrier is
// immediately reusable and never poisons. With 0 or 1 threads every call returns at once as
// leader.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/std/sys/sync/condvar/futex.h"
#include "vela/std/sys/sync/mutex/futex.h"
#include "vela/types.h"

namespace vela::std::sync::barrier {

class BarrierWaitResult {
 public:
  constexpr explicit BarrierWaitResult(bool is_leader) : is_leader_(is_leader) {}
  constexpr bool is_leader() const { return is_leader_; }

 private:
  bool is_leader_;
};

class Barrier {
 public:
  constexpr explicit Barrier(usize num_threads) : num_threads_(num_threads) {}
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;

  // Blocks until `num_threads` threads have called wait in this generation.
  BarrierWaitResult wait() const;

 private:
  sys::sync::mutex::futex::Mutex lock_;
  mutable usize count_ = 0;
  mutable usize generation_id_ = 0;
  usize num_threads_;
  sys::sync::condvar::futex::Condvar cvar_;
};

}  // namespace vela::std::sync::barrier

namespace vela::std::sync {
using barrier::Barrier;
using barrier::BarrierWaitResult;
}  // namespace vela::std::sync

namespace vela::core::fmt {
// "Barrier { .. }"
template <>
struct Debug<std::sync::barrier::Barrier> {
  static Result fmt(const std::sync::barrier::Barrier&, Formatter& f);
};
// "BarrierWaitResult { is_leader: true }"
template <>
struct Debug<std::sync::barrier::BarrierWaitResult> {
  static Result fmt(const std::sync::barrier::BarrierWaitResult& r, Formatter& f);
};
}  // namespace vela::core::fmt
