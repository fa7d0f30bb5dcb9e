// The current-thread slot: which handle, if any, the calling thread has.
//
// CURRENT is NONE until the thread gets a handle, BUSY while one is being made, DESTROYED
// once it was released at thread exit, and otherwise the raw pointer of the thread's handle,
// which owns one reference to it. The handle type installs itself through `set_current_raw`
// and says how to release that reference; the thread-exit routine releases it after every
// thread-local value of the thread was destroyed.
#pragma once

#include "vela/std/thread/id.h"
#include "vela/types.h"

namespace vela::std::thread::current {

inline constexpr usize NONE = 0;
inline constexpr usize BUSY = 1;
inline constexpr usize DESTROYED = 2;

extern thread_local usize CURRENT;

// Drops the reference that the slot owns.
using ReleaseHandle = void (*)(usize raw);

// Installs `raw` (above DESTROYED) as the calling thread's handle with id `id`, and makes sure
// the exit routine will release it with `release`. Fails, leaving everything unchanged, when
// the thread already has a handle or an id other than `id`.
[[nodiscard]] bool set_current_raw(usize raw, ThreadId id, ReleaseHandle release);

}  // namespace vela::std::thread::current
