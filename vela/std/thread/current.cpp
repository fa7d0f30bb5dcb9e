#include "vela/std/thread/current.h"

#include "vela/std/rt/thread_cleanup.h"
#include "vela/std/sys/thread_local/guard.h"

namespace vela::std::thread::current {

thread_local constinit usize CURRENT = NONE;

namespace {
thread_local constinit ReleaseHandle RELEASE = nullptr;
}

bool set_current_raw(usize raw, ThreadId id, ReleaseHandle release) {
  if (CURRENT != NONE) return false;
  if (id::ID == 0)
    id::ID = id.as_u64();
  else if (id::ID != id.as_u64())
    return false;
  sys::thread_local_::guard::enable();
  RELEASE = release;
  CURRENT = raw;
  return true;
}

}  // namespace vela::std::thread::current

namespace vela::std::rt {

void thread_cleanup() {
  using namespace thread::current;
  const usize raw = CURRENT;
  if (raw <= DESTROYED) return;
  CURRENT = DESTROYED;
  ReleaseHandle release = RELEASE;
  RELEASE = nullptr;
  if (release != nullptr) release(raw);
}

}  // namespace vela::std::rt
