// RwLock<T>: a value that many readers or one writer may use at a time, with poisoning.
//
// Laid out as the low-level lock's two futex words, the poison flag and the value. Writers are
// preferred: once a writer waits, new readers queue behind it. Only write guards poison; both
// kinds of lock report a poisoned lock as PoisonError carrying the guard.
#pragma once

#include <type_traits>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/std/sync/poison.h"
#include "vela/std/sys/sync/rwlock/futex.h"

namespace vela::std::sync::poison {

template <class T>
class RwLock;
template <class T>
class RwLockWriteGuard;

template <class T>
class [[nodiscard]] RwLockReadGuard {
 public:
  RwLockReadGuard(RwLockReadGuard&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
  RwLockReadGuard& operator=(RwLockReadGuard&&) = delete;
  ~RwLockReadGuard() {
    if (lock_ != nullptr) lock_->inner_.read_unlock();
  }
  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class RwLock<T>;
  friend class RwLockWriteGuard<T>;
  explicit RwLockReadGuard(const RwLock<T>* lock) : lock_(lock) {}
  const RwLock<T>* lock_;
};

template <class T>
class [[nodiscard]] RwLockWriteGuard {
 public:
  RwLockWriteGuard(RwLockWriteGuard&& o) noexcept : lock_(o.lock_), poison_(o.poison_) {
    o.lock_ = nullptr;
  }
  RwLockWriteGuard& operator=(RwLockWriteGuard&&) = delete;
  ~RwLockWriteGuard() {
    if (lock_ == nullptr) return;
    lock_->poison_.done(poison_);
    lock_->inner_.write_unlock();
  }
  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

  // Turns the write lock into a read lock without letting another writer in between; readers
  // waiting meanwhile are woken to share it.
  static RwLockReadGuard<T> downgrade(RwLockWriteGuard guard) {
    const RwLock<T>* lock = guard.lock_;
    lock->poison_.done(guard.poison_);
    guard.lock_ = nullptr;
    lock->inner_.downgrade();
    return RwLockReadGuard<T>(lock);
  }

 private:
  friend class RwLock<T>;
  RwLockWriteGuard(const RwLock<T>* lock, Guard poison) : lock_(lock), poison_(poison) {}
  const RwLock<T>* lock_;
  Guard poison_;
};

template <class T>
class RwLock {
 public:
  constexpr RwLock() requires ::std::is_default_constructible_v<T> : data_() {}
  constexpr explicit RwLock(T value) : data_(::std::move(value)) {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  // Shared access; blocks while a writer holds or waits for the lock. Panics with "too many
  // active read locks on RwLock" past 0x3FFFFFFE simultaneous readers.
  [[nodiscard]] LockResult<RwLockReadGuard<T>> read() const {
    inner_.read();
    return map_result(poison_.get(), RwLockReadGuard<T>(this));
  }
  [[nodiscard]] TryLockResult<RwLockReadGuard<T>> try_read() const {
    if (!inner_.try_read()) return would_block<RwLockReadGuard<T>>();
    return into_try_result(map_result(poison_.get(), RwLockReadGuard<T>(this)));
  }
  // Exclusive access.
  [[nodiscard]] LockResult<RwLockWriteGuard<T>> write() const {
    inner_.write();
    Guard g = poison_.guard();
    return map_result(poison_.get(), RwLockWriteGuard<T>(this, g));
  }
  [[nodiscard]] TryLockResult<RwLockWriteGuard<T>> try_write() const {
    if (!inner_.try_write()) return would_block<RwLockWriteGuard<T>>();
    Guard g = poison_.guard();
    return into_try_result(map_result(poison_.get(), RwLockWriteGuard<T>(this, g)));
  }

  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() const { poison_.clear(); }
  [[nodiscard]] LockResult<T*> get_mut() { return map_result(poison_.get(), &data_); }
  [[nodiscard]] LockResult<T> into_inner() && {
    return map_result(poison_.get(), ::std::move(data_));
  }

 private:
  friend class RwLockReadGuard<T>;
  friend class RwLockWriteGuard<T>;

  sys::sync::rwlock::futex::RwLock inner_;
  Flag poison_;
  mutable T data_;
};

}  // namespace vela::std::sync::poison

namespace vela::std::sync {
using poison::RwLock;
using poison::RwLockReadGuard;
using poison::RwLockWriteGuard;
}  // namespace vela::std::sync

namespace vela::core::fmt {

// RwLock { data: 5, poisoned: false, .. }, with data <locked> while a writer holds it.
template <class T>
struct Debug<std::sync::poison::RwLock<T>> {
  static Result fmt(const std::sync::poison::RwLock<T>& l, Formatter& f) {
    return std::sync::poison::debug_lock(f, "RwLock", l.try_read(), l.is_poisoned());
  }
};
template <class T>
struct Debug<std::sync::poison::RwLockReadGuard<T>> {
  static Result fmt(const std::sync::poison::RwLockReadGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};
template <class T>
struct Debug<std::sync::poison::RwLockWriteGuard<T>> {
  static Result fmt(const std::sync::poison::RwLockWriteGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};

}  // namespace vela::core::fmt
