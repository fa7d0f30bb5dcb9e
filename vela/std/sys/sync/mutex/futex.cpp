#include "vela/std/sys/sync/mutex/futex.h"

namespace vela::std::sys::sync::mutex::futex {
namespace {

constexpr int SPIN_LIMIT = 100;

// Spins while the lock is held with no sleepers, the only state in which the holder is likely
// to release it soon; returns the last value seen.
u32 spin(const Futex& futex) {
  int spins = SPIN_LIMIT;
  for (;;) {
    u32 state = futex.load(Ordering::Relaxed);
    if (state != Mutex::LOCKED || spins == 0) return state;
    __builtin_ia32_pause();
    --spins;
  }
}

}  // namespace

void Mutex::lock_contended() const {
  u32 state = spin(futex_);
  if (state == UNLOCKED && try_lock_word()) return;
  for (;;) {
    // Taking the lock as CONTENDED costs at worst one needless wake at unlock, and makes sure
    // no sleeper is forgotten.
    if (state != CONTENDED && futex_.exchange(CONTENDED, Ordering::Acquire) == UNLOCKED) return;
    pal::unix::futex::futex_wait(&futex_, CONTENDED);
    state = spin(futex_);
  }
}

void Mutex::wake() const {
  pal::unix::futex::futex_wake(&futex_);
}

}  // namespace vela::std::sys::sync::mutex::futex
