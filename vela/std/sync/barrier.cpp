/*
 * A reusable barrier whose count and generation are guarded by one mutex, with its debug output.
 */
#include "vela/std/sync/barrier.h"

#include "vela/core/fmt/builders.h"

namespace vela::std::sync::barrier {

BarrierWaitResult Barrier::wait() const {
  lock_.lock();
  // Remembered before sleeping: by the time a sleeper wakes, the count has been reset and may
  // already include new arrivals, so a changed generation is what tells a release from a spurious
  // wake-up.
  const usize generation = generation_id_;
  ++count_;
  if (count_ < num_threads_) {
    while (generation == generation_id_) cvar_.wait(lock_);
    lock_.unlock();
    return BarrierWaitResult(false);
  }
  count_ = 0;
  ++generation_id_;  // wraps
  cvar_.notify_all();
  lock_.unlock();
  return BarrierWaitResult(true);
}

}  // namespace vela::std::sync::barrier

namespace vela::core::fmt {

Result Debug<std::sync::barrier::Barrier>::fmt(const std::sync::barrier::Barrier&, Formatter& f) {
  return f.debug_struct("Barrier").finish_non_exhaustive();
}

Result Debug<std::sync::barrier::BarrierWaitResult>::fmt(
    const std::sync::barrier::BarrierWaitResult& r, Formatter& f) {
  const bool is_leader = r.is_leader();
  return f.debug_struct_field1_finish("BarrierWaitResult", "is_leader", is_leader);
}

}  // namespace vela::core::fmt
