// Thread: a handle to a thread, with its id, its name and its parker.
//
// A handle is one pointer to a shared record. The allocation holds two reference counts
// (strong, weak) and then the 32-byte record itself:
//
//   offset  field    type
//   0       id       ThreadId (u64)
//   8       name     pointer to NUL-terminated bytes, null when unnamed
//   16      name len bytes including the NUL
//   24      parker   futex word (EMPTY, NOTIFIED, PARKED)
//
// Cloning adds a strong reference (an overflow past the signed maximum traps); dropping the
// last one frees the record and the name. `into_raw` gives the address of the record (just
// after the counts) and `from_raw` takes it back: the current-thread slot stores that form.
//
// The main thread has no stored name: `name` answers "main" for the handle whose id the
// runtime entry recorded as the main thread's.
#pragma once

#include "vela/core/mem/move.h"

#include "vela/alloc/boxed/box_bytes.h"
#include "vela/alloc/string/string.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/core/str/str.h"
#include "vela/core/sync/atomic.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/sys/sync/thread_parking/futex.h"
#include "vela/std/thread/id.h"
#include "vela/types.h"

namespace vela::std::thread {

using core::panic::location::Location;
using core::time::Duration;

// An owned thread name: the bytes of a String with one NUL appended, checked to hold no other
// NUL. Its length counts the NUL.
class ThreadNameString {
 public:
  // Takes `name`; an interior NUL panics with "thread name may not contain interior null
  // bytes".
  static ThreadNameString from(::vela::alloc::string::String&& name,
                               const Location& loc = Location::caller());

  Str as_str() const { return Str(reinterpret_cast<const char*>(bytes_.data()), bytes_.len() - 1); }
  // The bytes including the NUL.
  Slice<u8> as_bytes_with_nul() const { return bytes_.as_slice(); }
  ::vela::alloc::boxed::BoxBytes into_bytes_with_nul() && { return ::std::move(bytes_); }

 private:
  explicit ThreadNameString(::vela::alloc::boxed::BoxBytes b) : bytes_(::std::move(b)) {}
  ::vela::alloc::boxed::BoxBytes bytes_;
};

namespace thread_impl {

// The shared record, after the counts.
struct Inner {
  ThreadId id;
  const u8* name;  // null: unnamed
  usize name_len;  // including the NUL
  sys::sync::thread_parking::futex::Parker parker;
};
static_assert(sizeof(Inner) == 32 && alignof(Inner) == 8, "the thread record is 32 bytes");

// The record's name as `Thread::name` and `Thread::cname` answer it.
Option<Str> name_of(const Inner& inner);
Option<core::ffi::CStr> cname_of(const Inner& inner);

// The allocation: the two counts, then the record.
struct Counted {
  Atomic<usize> strong;
  Atomic<usize> weak;
  Inner inner;
};

}  // namespace thread_impl

class Thread {
  using Counted = thread_impl::Counted;

 public:
  // A handle for `id` with `name`; an interior NUL in the name panics with "thread name may
  // not contain interior null bytes" before anything is allocated.
  static Thread new_(ThreadId id, Option<::vela::alloc::string::String> name,
                     const Location& loc = Location::caller());
  static Thread new_unnamed(ThreadId id);
  // A handle for the main thread (whose name comes from its id, not from a stored name).
  static Thread new_main(ThreadId id) { return new_unnamed(id); }

  Thread(Thread&& o) noexcept : ptr_(o.ptr_) { o.ptr_ = nullptr; }
  Thread& operator=(Thread&& o) noexcept {
    if (this != &o) {
      release();
      ptr_ = o.ptr_;
      o.ptr_ = nullptr;
    }
    return *this;
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { release(); }

  // A new handle to the same thread.
  Thread clone() const {
    if (ptr_->strong.fetch_add(1, Ordering::Relaxed) > (~usize{0} >> 1)) __builtin_trap();
    return Thread(ptr_);
  }

  ThreadId id() const { return ptr_->inner.id; }
  // The stored name, else "main" for the main thread, else nothing.
  [[nodiscard]] Option<Str> name() const { return thread_impl::name_of(ptr_->inner); }
  // As `name`, as a C string ("main" and its NUL for the main thread).
  [[nodiscard]] Option<core::ffi::CStr> cname() const { return thread_impl::cname_of(ptr_->inner); }

  // Leaves a token for the thread and wakes it if it is parked.
  void unpark() const { ptr_->inner.parker.unpark(); }
  // Park on this handle's parker: only the thread the handle names may call these.
  void park() const { ptr_->inner.parker.park(); }
  void park_timeout(Duration timeout) const { ptr_->inner.parker.park_timeout(timeout); }

  // The record's address; the reference passes to the caller.
  const thread_impl::Inner* into_raw() {
    const thread_impl::Inner* p = &ptr_->inner;
    ptr_ = nullptr;
    return p;
  }
  // Takes back a reference given out by into_raw.
  static Thread from_raw(const thread_impl::Inner* raw) { return Thread(counted_of(raw)); }
  // A new reference to the record at `raw`, which stays owned by whoever holds it.
  static Thread clone_from_raw(const thread_impl::Inner* raw) {
    Counted* c = counted_of(raw);
    if (c->strong.fetch_add(1, Ordering::Relaxed) > (~usize{0} >> 1)) __builtin_trap();
    return Thread(c);
  }
  // The record, borrowed.
  const thread_impl::Inner* as_raw() const { return &ptr_->inner; }
  static bool ptr_eq(const Thread& a, const Thread& b) { return a.ptr_ == b.ptr_; }
  usize strong_count() const { return ptr_->strong.load(Ordering::Acquire); }

 private:
  explicit Thread(Counted* p) : ptr_(p) {}
  static Counted* counted_of(const thread_impl::Inner* raw) {
    return reinterpret_cast<Counted*>(reinterpret_cast<usize>(raw) - 2 * sizeof(usize));
  }
  void release() {
    if (ptr_ == nullptr) return;
    Counted* p = ptr_;
    ptr_ = nullptr;
    // Acquire too: the last owner sees the others' writes before the record goes.
    if (p->strong.fetch_sub(1, Ordering::AcqRel) == 1) drop_slow(p);
  }
  static void drop_slow(Counted* p);

  Counted* ptr_;
};

}  // namespace vela::std::thread

namespace vela::core::fmt {
// "ThreadId(7)"
template <>
struct Debug<std::thread::ThreadId> {
  static Result fmt(const std::thread::ThreadId& id, Formatter& f);
};
// "Thread { id: ThreadId(1), name: Some(\"main\"), .. }"
template <>
struct Debug<std::thread::Thread> {
  static Result fmt(const std::thread::Thread& t, Formatter& f);
};
}  // namespace vela::core::fmt
