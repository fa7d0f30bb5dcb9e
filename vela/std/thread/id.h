// ThreadId: a non-zero 64-bit number, unique for the life of the process, never reused.
#pragma once

#include "vela/types.h"

namespace vela::std::thread {

class ThreadId {
 public:
  // The next id from the process-wide counter; the first is 1. Exhaustion panics with
  // "failed to generate unique thread ID: bitspace exhausted".
  static ThreadId new_();
  static constexpr ThreadId from_u64(u64 v) { return ThreadId(v); }
  constexpr u64 as_u64() const { return id_; }
  friend constexpr bool operator==(ThreadId, ThreadId) = default;

 private:
  constexpr explicit ThreadId(u64 id) : id_(id) {}
  u64 id_;
};

namespace current::id {
// The calling thread's id, 0 until first assigned.
extern thread_local constinit u64 ID;
// Assigns the calling thread's id from the counter.
ThreadId init();
// The calling thread's id, assigned from the counter on first use: after that one
// thread-local read.
inline ThreadId get_or_init() {
  const u64 id = ID;
  if (__builtin_expect(id != 0, 1)) return ThreadId::from_u64(id);
  return init();
}
}  // namespace current::id

}  // namespace vela::std::thread
