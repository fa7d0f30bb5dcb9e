// The guard records: for every thread that has one, the address range of its stack's guard
// page and its name, keyed by the address of the thread's errno variable (unique per live
// thread, and readable inside a signal handler).
//
// Two locks protect the records. Ordinary code takes GUARDS_LOCK, a mutex, and then SPIN_LOCK,
// a word holding the identity of the thread that reads or changes the records (0 = free). The
// SIGSEGV handler takes only SPIN_LOCK, by a bounded spin, because a mutex cannot be taken in a
// signal handler; every other user holds GUARDS_LOCK, so the only thread ordinary code can
// find in SPIN_LOCK is one inside the handler.
#pragma once

#include "vela/alloc/boxed/box_bytes.h"
#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::stack_overflow::thread_info {

// A guard range [start, end) and the thread's name.
struct ThreadInfo {
  usize guard_start;
  usize guard_end;
  Option<::vela::alloc::boxed::BoxBytes> name;
};

extern Atomic<usize> SPIN_LOCK;

// Releases SPIN_LOCK when dropped (release ordering).
class UnlockOnDrop {
 public:
  UnlockOnDrop() = default;
  UnlockOnDrop(const UnlockOnDrop&) = delete;
  UnlockOnDrop& operator=(const UnlockOnDrop&) = delete;
  ~UnlockOnDrop() { SPIN_LOCK.store(0, Ordering::Release); }
};

// Records the calling thread's guard range and name, replacing any earlier record.
void set_current_info(usize guard_start, usize guard_end,
                      Option<::vela::alloc::boxed::BoxBytes> name);
// Removes the calling thread's record (the name is freed).
void delete_current_info();
// Whether the calling thread has a record.
[[nodiscard]] bool has_current_info();

// What the signal handler learns about the calling thread.
enum class Lookup : u8 {
  Found,      // the thread has a record; the range and name were filled in
  NotFound,   // no record
  Recursive,  // the thread itself holds SPIN_LOCK: it faulted while changing the records
  Deadlock,   // SPIN_LOCK stayed taken through every attempt
};

// For the signal handler: takes SPIN_LOCK by compare-and-swap, at most 10,000,000 attempts with
// the processor's spin-wait hint between them, and copies the calling thread's record out. On
// Found the lock stays taken (the handler is about to end the process, and the name it prints
// stays valid); otherwise it is released, except on Recursive, where it was never taken.
// Neither allocates nor takes a mutex.
Lookup lookup_in_handler(usize& guard_start, usize& guard_end, Str& name, bool& has_name);

}  // namespace vela::std::sys::pal::unix::stack_overflow::thread_info
