// The stack-overflow guard: a thread that runs past the end of its stack touches a guard page
// and gets SIGSEGV (or SIGBUS); the guard turns that into the report
//
//   "\nthread '{name}' ({tid}) has overflowed its stack\n"
//   "fatal runtime error: stack overflow, aborting\n"
//
// and SIGABRT, instead of a bare crash.
//
// `init` (runtime entry) installs handlers for SIGSEGV and SIGBUS, only over the default
// action: a handler the program installed itself is kept, and no overflow is reported for that
// signal. The handlers run on a per-thread alternate signal stack (the normal one is used up
// when they run); threads get one only when this library installed a handler. Each thread's
// guard-page range and name are kept in the guard records (stack_overflow/thread_info.h), which
// the handler reads without a mutex. A fault outside the thread's guard range, or one with a
// null address, restores the default action and returns, so the fault repeats and ends the
// process the way it would without the guard.
#pragma once

#include "vela/alloc/boxed/box_bytes.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::stack_overflow {

// The page size, stored by `init` (0 before).
u64 page_size();

// Installs the guard for the main thread: its guard range (record named "main"), the handlers
// over default actions, and its alternate stack.
void init();
// Releases the main thread's alternate stack and removes its guard record.
void cleanup();

// One thread's alternate signal stack: the usable start of the mapping, null for none.
// Dropping it releases the stack and removes the thread's guard record.
class Handler {
 public:
  constexpr Handler() = default;
  Handler(Handler&& o) noexcept : data_(o.data_) { o.data_ = nullptr; }
  Handler& operator=(Handler&&) = delete;
  Handler(const Handler&) = delete;
  ~Handler();

  void* data() const { return data_; }
  // Gives the stack to the caller, who releases it with drop_handler.
  void* into_raw() {
    void* d = data_;
    data_ = nullptr;
    return d;
  }

 private:
  friend Handler make_handler(bool main_thread, Option<::vela::alloc::boxed::BoxBytes> name);
  explicit Handler(void* data) : data_(data) {}
  void* data_ = nullptr;
};

// The guard for the calling thread, before user code runs: nothing unless this library
// installed a handler; otherwise records the guard range with `name` (spawned threads only; the
// main thread's record is made by `init`) and makes an alternate stack unless the thread already
// has one. Panics with "there is no guard page" when the C library reports none, and with
// "failed to allocate an alternative stack: {error}" or "failed to set up alternative stack
// guard page: {error}".
Handler make_handler(bool main_thread, Option<::vela::alloc::boxed::BoxBytes> name);

// Disables and unmaps the alternate stack that starts at `data` (if not null) and removes the
// calling thread's guard record.
void drop_handler(void* data);

// The size of every alternate stack made here: max(getauxval(AT_MINSIGSTKSZ), 8192).
usize sigstack_size();

}  // namespace vela::std::sys::pal::unix::stack_overflow
