#include "vela/std/sys/sync/condvar/futex.h"

namespace vela::std::sys::sync::condvar::futex {

bool Condvar::wait_optional_timeout(const Mutex& mutex, Option<Duration> timeout) const {
  // Read before unlocking: any notify after this point changes the counter.
  u32 seq = futex_.load(Ordering::Relaxed);
  mutex.unlock();
  bool woken = pal::unix::futex::futex_wait(&futex_, seq, timeout);
  mutex.lock();
  return woken;
}

}  // namespace vela::std::sys::sync::condvar::futex
