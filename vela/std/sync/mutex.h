// Mutex<T>: a value that one thread at a time may use, with poisoning.
//
// Laid out as the low-level futex mutex, the poison flag and the value. `lock` returns a
// guard that gives access to the value and unlocks when dropped; if a thread panicked while
// holding the lock, the result is a PoisonError that still carries the guard.
//
//   Mutex<int> m(0);
//   { auto g = m.lock().unwrap(); *g += 1; }
#pragma once

#include <type_traits>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/std/sync/poison.h"
#include "vela/std/sys/sync/mutex/futex.h"

namespace vela::std::sync::poison {

template <class T>
class Mutex;

template <class T>
class [[nodiscard]] MutexGuard {
 public:
  MutexGuard(MutexGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) { o.lock_ = nullptr; }
  // Unlocks what this guard held and takes over `o`'s lock (a condition-variable loop
  // reassigns the guard it gets back).
  MutexGuard& operator=(MutexGuard&& o) noexcept {
    if (this != &o) {
      if (lock_ != nullptr) lock_->unlock_guard(poison_);
      lock_ = o.lock_;
      poison_ = o.poison_;
      o.lock_ = nullptr;
    }
    return *this;
  }
  ~MutexGuard() {
    if (lock_ != nullptr) lock_->unlock_guard(poison_);
  }

  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

  // The low-level mutex the guard holds and its poison flag, for the condition variables.
  const sys::sync::mutex::futex::Mutex& raw_mutex() const { return lock_->inner_; }
  bool raw_poisoned() const { return lock_->poison_.get(); }

 private:
  friend class Mutex<T>;
  MutexGuard(const Mutex<T>* lock, Guard poison) : lock_(lock), poison_(poison) {}

  const Mutex<T>* lock_;
  Guard poison_;
};

template <class T>
class Mutex {
 public:
  constexpr Mutex() requires ::std::is_default_constructible_v<T> : data_() {}
  constexpr explicit Mutex(T value) : data_(::std::move(value)) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Blocks until the lock is free, then takes it.
  [[nodiscard]] LockResult<MutexGuard<T>> lock() const {
    inner_.lock();
    return guard();
  }
  // Takes the lock if it is free: WouldBlock otherwise, Poisoned (with the guard) when taken
  // but poisoned.
  [[nodiscard]] TryLockResult<MutexGuard<T>> try_lock() const {
    if (!inner_.try_lock()) return would_block<MutexGuard<T>>();
    return into_try_result(guard());
  }

  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() const { poison_.clear(); }
  // Exclusive access needs no locking.
  [[nodiscard]] LockResult<T*> get_mut() { return map_result(poison_.get(), &data_); }
  [[nodiscard]] LockResult<T> into_inner() && {
    return map_result(poison_.get(), ::std::move(data_));
  }

 private:
  friend class MutexGuard<T>;
  [[gnu::always_inline]] LockResult<MutexGuard<T>> guard() const {
    Guard g = poison_.guard();
    return map_result(poison_.get(), MutexGuard<T>(this, g));
  }
  void unlock_guard(const Guard& g) const {
    poison_.done(g);
    inner_.unlock();
  }

  sys::sync::mutex::futex::Mutex inner_;
  Flag poison_;
  mutable T data_;
};

}  // namespace vela::std::sync::poison

namespace vela::std::sync {
using poison::Mutex;
using poison::MutexGuard;
}  // namespace vela::std::sync

namespace vela::core::fmt {

// Mutex { data: 5, poisoned: false, .. }, with data <locked> while another guard holds it.
template <class T>
struct Debug<std::sync::poison::Mutex<T>> {
  static Result fmt(const std::sync::poison::Mutex<T>& m, Formatter& f) {
    return std::sync::poison::debug_lock(f, "Mutex", m.try_lock(), m.is_poisoned());
  }
};
template <class T>
struct Debug<std::sync::poison::MutexGuard<T>> {
  static Result fmt(const std::sync::poison::MutexGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};

}  // namespace vela::core::fmt
