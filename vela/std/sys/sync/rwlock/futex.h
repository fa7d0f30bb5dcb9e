// The low-level reader-writer lock: two futex words, `state` and `writer_notify`.
//
// `state` holds the reader count or the write-locked value in bits 0-29, and two flags saying
// that readers (bit 30) or writers (bit 31) are sleeping. Readers sleep on `state`, writers on
// `writer_notify`, a counter bumped before every writer wake, so waking one kind never wakes
// the other. Writers are preferred: once a writer waits, new readers queue behind it.
#pragma once

#include "vela/core/sync/atomic.h"

#include "vela/std/sys/pal/unix/futex.h"
#include "vela/std/sys/sync/tsan.h"
#include "vela/types.h"

namespace vela::std::sys::sync::rwlock::futex {

using pal::unix::futex::Futex;

class RwLock {
 public:
  static constexpr u32 READ_LOCKED = 1;
  static constexpr u32 MASK = (1u << 30) - 1;
  static constexpr u32 WRITE_LOCKED = MASK;
  static constexpr u32 DOWNGRADE = READ_LOCKED - WRITE_LOCKED;  // wrapping
  static constexpr u32 MAX_READERS = MASK - 1;
  static constexpr u32 READERS_WAITING = 1u << 30;
  static constexpr u32 WRITERS_WAITING = 1u << 31;

  constexpr RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  static constexpr bool is_unlocked(u32 state) { return (state & MASK) == 0; }
  static constexpr bool is_write_locked(u32 state) { return (state & MASK) == WRITE_LOCKED; }
  static constexpr bool has_readers_waiting(u32 state) { return (state & READERS_WAITING) != 0; }
  static constexpr bool has_writers_waiting(u32 state) { return (state & WRITERS_WAITING) != 0; }
  // Fewer than MAX_READERS readers, not write-locked, nobody waiting.
  static constexpr bool is_read_lockable(u32 state) {
    return (state & MASK) < MAX_READERS && !has_readers_waiting(state) &&
           !has_writers_waiting(state);
  }

  bool try_read() const {
    return tsan::try_acquire(this, tsan::READ, [this] { return try_read_word(); });
  }

  void read() const {
    tsan::pre_lock(this, tsan::READ);
    if (!try_read_word()) read_contended();
    tsan::post_lock(this, tsan::READ);
  }

  void read_unlock() const {
    tsan::pre_unlock(this, tsan::READ);
    u32 state = state_.fetch_sub(READ_LOCKED, Ordering::Release) - READ_LOCKED;
    // The last reader left and a writer waits (readers only ever wait behind a writer here).
    if ((state & ~READERS_WAITING) == WRITERS_WAITING) wake_writer_or_readers(state);
    tsan::post_unlock(this, tsan::READ);
  }

  bool try_write() const {
    return tsan::try_acquire(this, 0, [this] { return try_write_word(); });
  }

  void write() const {
    tsan::pre_lock(this, 0);
    if (!try_write_word()) write_contended();
    tsan::post_lock(this, 0);
  }

  void write_unlock() const {
    tsan::pre_unlock(this, 0);
    u32 state = state_.fetch_sub(WRITE_LOCKED, Ordering::Release) - WRITE_LOCKED;
    if (has_readers_waiting(state) || has_writers_waiting(state)) wake_writer_or_readers(state);
    tsan::post_unlock(this, 0);
  }

  // Turns the caller's write lock into a read lock without letting a writer in between.
  void downgrade() const {
    // To the sanitizer: the write lock is released and a read lock taken.
    tsan::pre_unlock(this, 0);
    downgrade_word();
    tsan::post_unlock(this, 0);
    tsan::pre_lock(this, tsan::READ);
    tsan::post_lock(this, tsan::READ);
  }

  void read_contended() const;
  void write_contended() const;
  void wake_writer_or_readers(u32 state) const;

  // The two futex words, for inspection.
  const Futex& state() const { return state_; }
  const Futex& writer_notify() const { return writer_notify_; }

 private:
  bool try_read_word() const {
    u32 state = state_.load(Ordering::Relaxed);
    return is_read_lockable(state) &&
           state_.compare_exchange_strong(state, state + READ_LOCKED, Ordering::Acquire,
                                          Ordering::Relaxed);
  }
  bool try_write_word() const {
    u32 expected = 0;
    return state_.compare_exchange_strong(expected, WRITE_LOCKED, Ordering::Acquire,
                                          Ordering::Relaxed);
  }
  void downgrade_word() const;
  // Increments `writer_notify` and wakes one writer; true if one was asleep.
  bool wake_writer() const;
  u32 spin_read() const;
  u32 spin_write() const;

  mutable Futex state_{0};
  mutable Futex writer_notify_{0};
};

}  // namespace vela::std::sys::sync::rwlock::futex
