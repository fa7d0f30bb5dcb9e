#include "vela/std/sys/pal/unix/futex.h"

#include "vela/std/sys/pal/unix/time.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace vela::std::sys::pal::unix::futex {
namespace {

// FUTEX_WAIT_BITSET takes an absolute deadline, so EINTR can retry without recomputing it; the
// all-ones bit set matches every waker and makes it a plain wait.
constexpr int WAIT_OP = FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG;
constexpr int WAKE_OP = FUTEX_WAKE | FUTEX_PRIVATE_FLAG;
constexpr u32 MATCH_ANY = 0xFFFFFFFF;

}  // namespace

bool futex_wait(const Futex* futex, u32 expected, Option<core::time::Duration> timeout) {
  timespec deadline;
  const timespec* limit = nullptr;
  if (timeout.is_some()) {
    auto at = time::Timespec::now(time::Clock::Monotonic).checked_add_duration(*timeout);
    if (at.is_some()) {
      deadline.tv_sec = at->tv_sec();
      deadline.tv_nsec = at->tv_nsec();
      limit = &deadline;
    }
  }
  for (;;) {
    if (futex->load(Ordering::Relaxed) != expected) return true;
    long r = syscall(SYS_futex, futex, WAIT_OP, expected, limit, nullptr, MATCH_ANY);
    if (r >= 0) return true;
    int err = errno;
    if (err == EINTR) continue;
    // EAGAIN (the value already changed) and anything unexpected count as a wake-up.
    return err != ETIMEDOUT;
  }
}

bool futex_wake(const Futex* futex) {
  return syscall(SYS_futex, futex, WAKE_OP, 1) > 0;
}

void futex_wake_all(const Futex* futex) {
  syscall(SYS_futex, futex, WAKE_OP, INT_MAX);
}

}  // namespace vela::std::sys::pal::unix::futex
