#include "vela/std/sys/backtrace/lock.h"

#include "vela/core/fmt/front_end.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sync/poison.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/sys/sync/mutex/futex.h"

namespace vela::std::sys::backtrace {
namespace {

sync::mutex::futex::Mutex LOCK;
::vela::std::sync::poison::Flag POISON;
// The holder's identity (its errno address) while the lock is held, else 0. Only the holder
// stores its own address, so another thread never reads a value equal to its own.
Atomic<usize> OWNER{0};
// The holder's poison record; touched only by the holder.
::vela::std::sync::poison::Guard HELD{false};

}  // namespace

BacktraceLock lock() {
  usize self = pal::unix::os::errno_address();
  if (OWNER.load(Ordering::Relaxed) == self) return BacktraceLock(false);
  LOCK.lock();
  OWNER.store(self, Ordering::Relaxed);
  HELD = POISON.guard();
  return BacktraceLock(true);
}

BacktraceLock::~BacktraceLock() {
  if (!owns_) return;
  POISON.done(HELD);
  OWNER.store(0, Ordering::Relaxed);
  LOCK.unlock();
}

core::fmt::Result BacktraceLock::print(core::fmt::Write& w, std::backtrace::PrintFmt format) const {
  DisplayBacktrace d{format};
  return ::vela::write(w, "{}", d);
}

}  // namespace vela::std::sys::backtrace
