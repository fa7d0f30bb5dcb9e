// The current-thread slot: which handle, if any, the calling thread has.
//
// CURRENT is NONE until the thread gets a handle, BUSY while one is being made, DESTROYED
// once it was released at thread exit, and otherwise the raw pointer of the thread's handle
// (Thread::into_raw), which owns one reference to it. The thread-exit routine releases that
// reference after every thread-local value of the thread was destroyed.
//
// `current()` after the first call is one thread-local read and one reference-count
// increment; the first call makes the handle.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/core/result/result.h"
#include "vela/std/thread/id.h"
#include "vela/std/thread/thread.h"
#include "vela/types.h"

namespace vela::std::thread::current {

inline constexpr usize NONE = 0;
inline constexpr usize BUSY = 1;
inline constexpr usize DESTROYED = 2;

extern thread_local constinit usize CURRENT;

// Drops the reference that the slot owns.
using ReleaseHandle = void (*)(usize raw);

// Installs `raw` (above DESTROYED) as the calling thread's handle with id `id`, and makes sure
// the exit routine will release it with `release`. Fails, leaving everything unchanged, when
// the thread already has a handle or an id other than `id`.
[[nodiscard]] bool set_current_raw(usize raw, ThreadId id, ReleaseHandle release);

// Installs `thread` as the calling thread's handle (the slot takes the reference). Gives it
// back when the thread already has a handle or an id other than the handle's.
[[nodiscard]] core::result::Result<Unit, Thread> set_current(Thread thread);

// The first `current()` of a thread, and every call once the handle is gone: makes the handle
// (NONE), or ends in the fatal error of a re-entered creation (BUSY), or panics with "use of
// std::thread::current() is not possible after the thread's local data has been destroyed"
// (DESTROYED).
Thread init_current(usize state, const core::panic::location::Location& loc);

// A new reference to the calling thread's handle, made on first use.
inline Thread current(
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  const usize raw = CURRENT;
  if (__builtin_expect(raw > DESTROYED, 1))
    return Thread::clone_from_raw(reinterpret_cast<const thread_impl::Inner*>(raw));
  return init_current(raw, loc);
}

// As `current()`, but once the handle was destroyed (during thread-local destruction) a fresh
// unnamed handle with the thread's id, which is not stored. Parking and the channels use this
// so that they keep working while a thread exits.
Thread current_or_unnamed();

// Runs `f` with the calling thread's handle if it has one, without touching the reference
// count; otherwise with null. For readers that must not create a handle (the panic report).
template <class F>
decltype(auto) with_current_or_null(F&& f) {
  const usize raw = CURRENT;
  return f(raw > DESTROYED ? reinterpret_cast<const thread_impl::Inner*>(raw) : nullptr);
}

}  // namespace vela::std::thread::current
