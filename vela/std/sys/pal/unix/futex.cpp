#include "vela/std/sys/pal/unix/futex.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace vela::std::sys::pal::unix::futex {
namespace {

constexpr long NANOS_PER_SEC = 1'000'000'000;

// FUTEX_WAIT_BITSET takes an absolute deadline, so EINTR can retry without recomputing it; the
// all-ones bit set matches every waker and makes it a plain wait.
constexpr int WAIT_OP = FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG;
constexpr int WAKE_OP = FUTEX_WAKE | FUTEX_PRIVATE_FLAG;
constexpr u32 MATCH_ANY = 0xFFFFFFFF;

// The monotonic deadline `timeout` from now, or false when the sum does not fit (no deadline).
bool deadline_after(const Timeout& timeout, timespec* deadline) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (timeout.secs > static_cast<u64>(LLONG_MAX)) return false;
  long long secs;
  if (__builtin_add_overflow(static_cast<long long>(now.tv_sec),
                             static_cast<long long>(timeout.secs), &secs))
    return false;
  long nanos = now.tv_nsec + static_cast<long>(timeout.nanos);
  if (nanos >= NANOS_PER_SEC) {
    nanos -= NANOS_PER_SEC;
    if (__builtin_add_overflow(secs, 1LL, &secs)) return false;
  }
  deadline->tv_sec = secs;
  deadline->tv_nsec = nanos;
  return true;
}

}  // namespace

bool futex_wait(const Futex* futex, u32 expected, const Timeout* timeout) {
  timespec deadline;
  const timespec* limit = nullptr;
  if (timeout != nullptr && deadline_after(*timeout, &deadline)) limit = &deadline;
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
