#include "vela/std/sys/sync/rwlock/futex.h"

#include "vela/core/panicking/panic.h"

namespace vela::std::sys::sync::rwlock::futex {
namespace {

using pal::unix::futex::futex_wait;
using pal::unix::futex::futex_wake;
using pal::unix::futex::futex_wake_all;

constexpr int SPIN_LIMIT = 100;

// Spins up to SPIN_LIMIT pauses while `keep_spinning` holds; returns the last state seen.
template <class Pred>
u32 spin_until(const Futex& word, Pred keep_spinning) {
  int spins = SPIN_LIMIT;
  for (;;) {
    u32 state = word.load(Ordering::Relaxed);
    if (!keep_spinning(state) || spins == 0) return state;
    __builtin_ia32_pause();
    --spins;
  }
}

// After a wake-up a reader may join an existing read lock even while writers wait: that is
// how readers woken by a downgrade share the lock.
constexpr bool is_read_lockable_after_wakeup(u32 state) {
  u32 readers = state & RwLock::MASK;
  return readers > 0 && readers < RwLock::MAX_READERS && !RwLock::has_readers_waiting(state);
}

}  // namespace

u32 RwLock::spin_read() const {
  // Only a write lock with nobody waiting is worth spinning on.
  return spin_until(state_, [](u32 state) { return state == WRITE_LOCKED; });
}

u32 RwLock::spin_write() const {
  return spin_until(state_,
                    [](u32 state) { return !is_unlocked(state) && !has_writers_waiting(state); });
}

void RwLock::read_contended() const {
  bool has_slept = false;
  u32 state = spin_read();
  for (;;) {
    if (is_read_lockable(state) || (has_slept && is_read_lockable_after_wakeup(state))) {
      if (state_.compare_exchange_weak(state, state + READ_LOCKED, Ordering::Acquire,
                                       Ordering::Relaxed))
        return;
      continue;
    }
    if ((state & MASK) == MAX_READERS) {
      // The sanitizer learns that this acquisition failed before the panic leaves it.
      tsan::post_lock(this, tsan::READ | tsan::TRY | tsan::TRY_FAILED);
      core::panicking::panic("too many active read locks on RwLock");
    }
    if (!has_readers_waiting(state)) {
      if (!state_.compare_exchange_weak(state, state | READERS_WAITING, Ordering::Relaxed))
        continue;
    }
    futex_wait(&state_, state | READERS_WAITING);
    has_slept = true;
    state = spin_read();
  }
}

void RwLock::write_contended() const {
  u32 state = spin_write();
  // Once this writer has slept it cannot know whether other writers still sleep, so it keeps
  // WRITERS_WAITING set when it finally takes the lock.
  u32 other_writers_waiting = 0;
  for (;;) {
    if (is_unlocked(state)) {
      if (state_.compare_exchange_weak(state, state | WRITE_LOCKED | other_writers_waiting,
                                       Ordering::Acquire, Ordering::Relaxed))
        return;
      continue;
    }
    if (!has_writers_waiting(state)) {
      if (!state_.compare_exchange_weak(state, state | WRITERS_WAITING, Ordering::Relaxed))
        continue;
    }
    other_writers_waiting = WRITERS_WAITING;
    // Reading the sequence before re-checking the state closes the window in which the
    // unlocking thread's wake could fall between our check and our sleep.
    u32 seq = writer_notify_.load(Ordering::Acquire);
    state = state_.load(Ordering::Relaxed);
    if (is_unlocked(state) || !has_writers_waiting(state)) continue;
    futex_wait(&writer_notify_, seq);
    state = spin_write();
  }
}

bool RwLock::wake_writer() const {
  writer_notify_.fetch_add(1, Ordering::Release);
  return futex_wake(&writer_notify_);
}

void RwLock::wake_writer_or_readers(u32 state) const {
  if (!is_unlocked(state)) core::panicking::panic("assertion failed: is_unlocked(state)");
  if (state == WRITERS_WAITING) {
    if (state_.compare_exchange_strong(state, 0, Ordering::Relaxed)) {
      wake_writer();
      return;
    }
  }
  if (state == (READERS_WAITING | WRITERS_WAITING)) {
    // On failure the lock was taken meanwhile; its holder wakes the waiters on release.
    if (!state_.compare_exchange_strong(state, READERS_WAITING, Ordering::Relaxed)) return;
    if (wake_writer()) return;
    // No writer was actually asleep: wake the readers instead.
    state = READERS_WAITING;
  }
  if (state == READERS_WAITING) {
    if (state_.compare_exchange_strong(state, 0, Ordering::Relaxed)) futex_wake_all(&state_);
  }
}

void RwLock::downgrade_word() const {
  u32 state = state_.load(Ordering::Relaxed);
  u32 next;
  do {
    next = (state + DOWNGRADE) & ~READERS_WAITING;
  } while (!state_.compare_exchange_weak(state, next, Ordering::Release, Ordering::Relaxed));
  if (has_readers_waiting(state)) futex_wake_all(&state_);
}

}  // namespace vela::std::sys::sync::rwlock::futex
