// ReentrantLock<T>: a lock that the thread holding it may take again.
//
// Laid out as the holder's thread id (0: not held; ids start at 1), the low-level mutex, the
// count of the holder's nested locks and the value. Only the holder writes the id and the
// count; another thread reading the id may race with a write but never finds its own id there.
// The guard gives shared access only, since nested guards of one thread coexist.
#pragma once

#include <type_traits>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sys/sync/mutex/futex.h"
#include "vela/std/thread/id.h"

namespace vela::std::sync::reentrant_lock {

// "lock count overflow in reentrant mutex"
[[noreturn]] void panic_count_overflow();

// The calling thread's id, assigned on first use.
inline u64 current_thread_id() {
  u64 id = thread::current::id::ID;
  if (__builtin_expect(id == 0, 0)) id = thread::current::id::get_or_init().as_u64();
  return id;
}

template <class T>
class ReentrantLock;

template <class T>
class [[nodiscard]] ReentrantLockGuard {
 public:
  ReentrantLockGuard(ReentrantLockGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  ReentrantLockGuard& operator=(ReentrantLockGuard&&) = delete;
  ~ReentrantLockGuard() {
    if (lock_ != nullptr) lock_->unlock();
  }
  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class ReentrantLock<T>;
  explicit ReentrantLockGuard(const ReentrantLock<T>* lock) : lock_(lock) {}
  const ReentrantLock<T>* lock_;
};

template <class T>
class ReentrantLock {
 public:
  constexpr ReentrantLock() requires ::std::is_default_constructible_v<T> : data_() {}
  constexpr explicit ReentrantLock(T value) : data_(::std::move(value)) {}
  ReentrantLock(const ReentrantLock&) = delete;
  ReentrantLock& operator=(const ReentrantLock&) = delete;

  // Takes the lock, or takes it once more if this thread holds it. Panics with "lock count
  // overflow in reentrant mutex" at the 2^32-th nested lock.
  ReentrantLockGuard<T> lock() const {
    const u64 me = current_thread_id();
    if (owner_.load(Ordering::Relaxed) == me) {
      increment_count();
    } else {
      mutex_.lock();
      owner_.store(me, Ordering::Relaxed);
      lock_count_ = 1;
    }
    return ReentrantLockGuard<T>(this);
  }
  // As lock, but nothing when another thread holds the lock.
  [[nodiscard]] Option<ReentrantLockGuard<T>> try_lock() const {
    const u64 me = current_thread_id();
    if (owner_.load(Ordering::Relaxed) == me) {
      increment_count();
    } else {
      if (!mutex_.try_lock()) return None;
      owner_.store(me, Ordering::Relaxed);
      lock_count_ = 1;
    }
    return ReentrantLockGuard<T>(this);
  }

  T& get_mut() { return data_; }
  T into_inner() && { return ::std::move(data_); }

 private:
  friend class ReentrantLockGuard<T>;

  void increment_count() const {
    if (__builtin_expect(lock_count_ == ~u32{0}, 0)) panic_count_overflow();
    ++lock_count_;
  }
  void unlock() const {
    if (--lock_count_ == 0) {
      owner_.store(0, Ordering::Relaxed);
      mutex_.unlock();
    }
  }

  mutable Atomic<u64> owner_{0};
  sys::sync::mutex::futex::Mutex mutex_;
  mutable u32 lock_count_ = 0;
  T data_;
};

}  // namespace vela::std::sync::reentrant_lock

namespace vela::std::sync {
using reentrant_lock::ReentrantLock;
using reentrant_lock::ReentrantLockGuard;
}  // namespace vela::std::sync

namespace vela::core::fmt {
// ReentrantLock { data: 5, .. }, with data <locked> while another thread holds it.
template <class T>
struct Debug<std::sync::reentrant_lock::ReentrantLock<T>> {
  static Result fmt(const std::sync::reentrant_lock::ReentrantLock<T>& l, Formatter& f) {
    auto d = f.debug_struct("ReentrantLock");
    auto g = l.try_lock();
    if (g.is_some())
      d.field("data", **g);
    else
      d.field("data", DebugVerbatim{"<locked>"});
    return d.finish_non_exhaustive();
  }
};
template <class T>
struct Debug<std::sync::reentrant_lock::ReentrantLockGuard<T>> {
  static Result fmt(const std::sync::reentrant_lock::ReentrantLockGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};
}  // namespace vela::core::fmt
