// Condition variables: a thread sleeps until another notifies it, releasing a held mutex
// meanwhile.
//
// Both flavours wrap the low-level futex condition variable unchanged. The poisoning Condvar
// takes a Mutex guard and hands it back re-locked, as a PoisonError if the mutex was poisoned
// meanwhile; the non-poisoning one re-locks the guard in place and reports nothing. Wake-ups
// may be spurious: wait in a loop on the condition, or use the `_while` forms.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/time/duration.h"
#include "vela/std/sync/mutex.h"
#include "vela/std/sys/sync/condvar/futex.h"
#include "vela/std/time/instant.h"

namespace vela::std::sync {

using core::time::Duration;

// Whether a timed wait ended because its time ran out.
class WaitTimeoutResult {
 public:
  constexpr explicit WaitTimeoutResult(bool timed_out) : timed_out_(timed_out) {}
  constexpr bool timed_out() const { return timed_out_; }
  friend constexpr bool operator==(WaitTimeoutResult, WaitTimeoutResult) = default;

 private:
  bool timed_out_;
};

namespace poison {

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  template <class T>
  [[nodiscard]] LockResult<MutexGuard<T>> wait(MutexGuard<T> guard) const {
    inner_.wait(guard.raw_mutex());
    return relock(::std::move(guard));
  }
  // Waits until `condition(value)` is false.
  template <class T, class P>
  [[nodiscard]] LockResult<MutexGuard<T>> wait_while(MutexGuard<T> guard, P condition) const {
    while (condition(*guard)) inner_.wait(guard.raw_mutex());
    return relock(::std::move(guard));
  }

  template <class T>
  struct Timed {
    MutexGuard<T> guard;
    WaitTimeoutResult result;
  };
  template <class T>
  [[nodiscard]] LockResult<Timed<T>> wait_timeout(MutexGuard<T> guard, Duration timeout) const {
    bool woken = inner_.wait_timeout(guard.raw_mutex(), timeout);
    return timed(::std::move(guard), WaitTimeoutResult(!woken));
  }
  // Waits until `condition(value)` is false or `timeout` has passed; timed_out is true only
  // when the condition still holds at the end.
  template <class T, class P>
  [[nodiscard]] LockResult<Timed<T>> wait_timeout_while(MutexGuard<T> guard, Duration timeout,
                                                        P condition) const {
    const time::Instant start = time::Instant::now();
    while (condition(*guard)) {
      Option<Duration> left = timeout.checked_sub(start.elapsed());
      if (left.is_none()) return timed(::std::move(guard), WaitTimeoutResult(true));
      (void)inner_.wait_timeout(guard.raw_mutex(), *left);
    }
    return timed(::std::move(guard), WaitTimeoutResult(false));
  }

  void notify_one() const { inner_.notify_one(); }
  void notify_all() const { inner_.notify_all(); }

 private:
  template <class T>
  static LockResult<MutexGuard<T>> relock(MutexGuard<T>&& guard) {
    bool poisoned = guard.raw_poisoned();
    return map_result(poisoned, ::std::move(guard));
  }
  template <class T>
  static LockResult<Timed<T>> timed(MutexGuard<T>&& guard, WaitTimeoutResult r) {
    bool poisoned = guard.raw_poisoned();
    return map_result(poisoned, Timed<T>{::std::move(guard), r});
  }

  sys::sync::condvar::futex::Condvar inner_;
};

}  // namespace poison

namespace nonpoison {

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // `guard` is any guard that holds a low-level mutex (`raw_mutex()`); it is held again when
  // these return.
  template <class G>
  void wait(G& guard) const {
    inner_.wait(guard.raw_mutex());
  }
  template <class G, class P>
  void wait_while(G& guard, P condition) const {
    while (condition(*guard)) inner_.wait(guard.raw_mutex());
  }
  template <class G>
  WaitTimeoutResult wait_timeout(G& guard, Duration timeout) const {
    return WaitTimeoutResult(!inner_.wait_timeout(guard.raw_mutex(), timeout));
  }

  void notify_one() const { inner_.notify_one(); }
  void notify_all() const { inner_.notify_all(); }

 private:
  sys::sync::condvar::futex::Condvar inner_;
};

}  // namespace nonpoison

using poison::Condvar;

}  // namespace vela::std::sync

namespace vela::core::fmt {
// "Condvar { .. }"
template <>
struct Debug<std::sync::poison::Condvar> {
  static Result fmt(const std::sync::poison::Condvar&, Formatter& f) {
    return f.debug_struct("Condvar").finish_non_exhaustive();
  }
};
template <>
struct Debug<std::sync::nonpoison::Condvar> {
  static Result fmt(const std::sync::nonpoison::Condvar&, Formatter& f) {
    return f.debug_struct("Condvar").finish_non_exhaustive();
  }
};
// WaitTimeoutResult(true)
template <>
struct Debug<std::sync::WaitTimeoutResult> {
  static Result fmt(const std::sync::WaitTimeoutResult& r, Formatter& f) {
    const bool timed_out = r.timed_out();
    return f.debug_tuple_field1_finish("WaitTimeoutResult", timed_out);
  }
};
}  // namespace vela::core::fmt
