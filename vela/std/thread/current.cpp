/*
 * Keeps one handle per thread in a thread-local word that holds either a small state number or a
 * raw pointer owning one reference. A handle gets there by being set explicitly or by being made
 * on first use, and both ways go through install, which also arms the thread-exit guard. At exit,
 * thread_cleanup gives that reference back through the stored release function.
 */
#include "vela/std/thread/current.h"

#include "vela/core/panicking/panic.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/rt/thread_cleanup.h"
#include "vela/std/sys/thread_local/guard.h"

namespace vela::std::thread::current {

thread_local constinit usize CURRENT = NONE;

namespace {

thread_local constinit ReleaseHandle RELEASE = nullptr;

void release_thread(usize raw) {
  // Takes over the slot's reference, which is dropped when this local goes out of scope.
  Thread dropped = Thread::from_raw(reinterpret_cast<const thread_impl::Inner*>(raw));
}

// The slot takes `raw`; the exit routine will release it with `release`.
void install(usize raw, ReleaseHandle release) {
  sys::thread_local_::guard::enable();
  RELEASE = release;
  CURRENT = raw;
}

}  // namespace

bool set_current_raw(usize raw, ThreadId id, ReleaseHandle release) {
  if (CURRENT != NONE) return false;
  // An id of 0 means none is assigned yet, so the thread adopts the handle's; a different existing
  // id is refused before the slot is touched.
  if (id::ID == 0)
    id::ID = id.as_u64();
  else if (id::ID != id.as_u64())
    return false;
  install(raw, release);
  return true;
}

core::result::Result<Unit, Thread> set_current(Thread thread) {
  const ThreadId id = thread.id();
  const usize raw = reinterpret_cast<usize>(thread.into_raw());
  if (set_current_raw(raw, id, release_thread)) return Ok();
  // into_raw gave up ownership, so the reference is taken back here; otherwise it would leak.
  return Err(Thread::from_raw(reinterpret_cast<const thread_impl::Inner*>(raw)));
}

Thread init_current(usize state, const core::panic::location::Location& loc) {
  if (state == NONE) {
    // BUSY catches an allocator that asks for the current thread while the handle is made.
    CURRENT = BUSY;
    Thread thread = Thread::new_unnamed(id::get_or_init());
    // Two references are needed: one for the slot, one for the caller.
    Thread slot = thread.clone();
    install(reinterpret_cast<usize>(slot.into_raw()), release_thread);
    return thread;
  }
  if (state == BUSY)
    rt::rtabort(
        "\nAttempted to access thread-local data while allocating said data.\n"
        "Do not access functions that allocate in the global allocator!\n"
        "This is a bug in the global allocator.\n");
  core::panicking::panic(
      "use of std::thread::current() is not possible after the thread's local data has been "
      "destroyed",
      loc);
}

Thread current_or_unnamed() {
  const usize raw = CURRENT;
  if (raw > DESTROYED)
    return Thread::clone_from_raw(reinterpret_cast<const thread_impl::Inner*>(raw));
  if (raw == DESTROYED) return Thread::new_unnamed(id::get_or_init());
  return init_current(raw, core::panic::location::Location::caller());
}

}  // namespace vela::std::thread::current

namespace vela::std::rt {

void thread_cleanup() {
  using namespace thread::current;
  const usize raw = CURRENT;
  if (raw <= DESTROYED) return;
  // Marked before the release runs, so code called from it cannot clone the handle being dropped.
  CURRENT = DESTROYED;
  ReleaseHandle release = RELEASE;
  RELEASE = nullptr;
  if (release != nullptr) release(raw);
}

}  // namespace vela::std::rt
