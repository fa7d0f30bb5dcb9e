// Poisoning: how a lock remembers that a thread panicked while holding it.
//
// A guard records, when it is made, whether its thread was already panicking; when it is
// dropped while its thread has started panicking since, it sets the lock's flag. The flag is
// never cleared by locking (only by `clear_poison`). Locking a poisoned lock still takes it:
// the guard comes back inside a PoisonError, from which `into_inner` recovers it.
#pragma once

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/panicking/panic_count.h"
#include "vela/types.h"

namespace vela::std::sync::poison {

// What a guard remembers: whether its thread was panicking when the guard was made.
struct Guard {
  bool panicking;
};

class Flag {
 public:
  constexpr Flag() = default;
  Flag(const Flag&) = delete;
  Flag& operator=(const Flag&) = delete;

  // The guard record, and whether the flag is set (the lock result is then an error).
  Guard guard() const { return Guard{panicking::panicking()}; }
  // At guard drop: poisons if the thread began panicking while it held the lock.
  void done(const Guard& g) const {
    if (!g.panicking && panicking::panicking()) failed_.store(true, Ordering::Relaxed);
  }
  bool get() const { return failed_.load(Ordering::Relaxed); }
  void clear() const { failed_.store(false, Ordering::Relaxed); }

 private:
  mutable Atomic<bool> failed_{false};
};

// A lock result whose guard is usable but whose data a panicking thread may have left half
// changed. Display "poisoned lock: another task failed inside"; Debug "PoisonError { .. }".
template <class G>
class PoisonError {
 public:
  explicit PoisonError(G guard) : guard_(::std::move(guard)) {}
  G into_inner() && { return ::std::move(guard_); }
  G& get_mut() { return guard_; }
  const G& get_ref() const { return guard_; }

 private:
  G guard_;
};

// Why a try-lock did not hand out a plain guard: the lock was poisoned (the guard is inside),
// or taking it would have blocked.
template <class G>
class TryLockError {
 public:
  static TryLockError poisoned(PoisonError<G> e) { return TryLockError(::std::move(e)); }
  static TryLockError would_block() { return TryLockError(); }

  bool is_would_block() const { return !poisoned_; }
  bool is_poisoned() const { return poisoned_; }
  // The guard of a poisoned lock; only when `is_poisoned`.
  PoisonError<G> into_poison_error() && { return ::std::move(*error_); }

  TryLockError(TryLockError&& o) : poisoned_(o.poisoned_) {
    if (poisoned_) ::new (static_cast<void*>(error_)) PoisonError<G>(::std::move(*o.error_));
  }
  TryLockError& operator=(TryLockError&&) = delete;
  ~TryLockError() {
    if (poisoned_) error_->~PoisonError<G>();
  }

 private:
  TryLockError() : poisoned_(false) {}
  explicit TryLockError(PoisonError<G>&& e) : poisoned_(true) {
    ::new (static_cast<void*>(error_)) PoisonError<G>(::std::move(e));
  }
  bool poisoned_;
  union {
    PoisonError<G> error_[1];
  };
};

template <class G>
using LockResult = core::result::Result<G, PoisonError<G>>;
template <class G>
using TryLockResult = core::result::Result<G, TryLockError<G>>;

// The result of a lock operation given the guard it made.
template <class G>
[[gnu::always_inline]] inline LockResult<G> map_result(bool poisoned, G guard) {
  if (poisoned) return LockResult<G>(core::result::Err(PoisonError<G>(::std::move(guard))));
  return LockResult<G>(core::result::Ok(::std::move(guard)));
}

// A lock result as a try-lock result: a poisoned lock becomes TryLockError::poisoned.
template <class G>
[[gnu::always_inline]] inline TryLockResult<G> into_try_result(LockResult<G>&& r) {
  if (r.is_ok()) return TryLockResult<G>(core::result::Ok(::std::move(*r)));
  return TryLockResult<G>(core::result::Err(TryLockError<G>::poisoned(::std::move(r).error())));
}
// The result of a try-lock that found the lock taken.
template <class G>
inline TryLockResult<G> would_block() {
  return TryLockResult<G>(core::result::Err(TryLockError<G>::would_block()));
}

// "Name { data: ..., poisoned: ..., .. }" from the result of a try-lock: the data when the lock
// could be taken (poisoned or not), "<locked>" when it could not.
template <class TryResult>
core::fmt::Result debug_lock(core::fmt::Formatter& f, Str name, TryResult&& attempt, bool poisoned);

// The shared texts of the errors and their forms.
Str poison_error_text();
Str would_block_text();
core::fmt::Result fmt_poison_error_display(core::fmt::Formatter& f);
core::fmt::Result fmt_poison_error_debug(core::fmt::Formatter& f);
core::fmt::Result fmt_try_lock_error_display(bool poisoned, core::fmt::Formatter& f);
core::fmt::Result fmt_try_lock_error_debug(bool poisoned, core::fmt::Formatter& f);

}  // namespace vela::std::sync::poison

namespace vela::std::sync {
using poison::LockResult;
using poison::PoisonError;
using poison::TryLockError;
using poison::TryLockResult;
}  // namespace vela::std::sync

namespace vela::core::fmt {

template <class G>
struct Display<std::sync::poison::PoisonError<G>> {
  static Result fmt(const std::sync::poison::PoisonError<G>&, Formatter& f) {
    return std::sync::poison::fmt_poison_error_display(f);
  }
};
template <class G>
struct Debug<std::sync::poison::PoisonError<G>> {
  static Result fmt(const std::sync::poison::PoisonError<G>&, Formatter& f) {
    return std::sync::poison::fmt_poison_error_debug(f);
  }
};
// Display "try_lock failed because the operation would block" or the poison text; Debug
// "WouldBlock" or "Poisoned(..)".
template <class G>
struct Display<std::sync::poison::TryLockError<G>> {
  static Result fmt(const std::sync::poison::TryLockError<G>& e, Formatter& f) {
    return std::sync::poison::fmt_try_lock_error_display(e.is_poisoned(), f);
  }
};
template <class G>
struct Debug<std::sync::poison::TryLockError<G>> {
  static Result fmt(const std::sync::poison::TryLockError<G>& e, Formatter& f) {
    return std::sync::poison::fmt_try_lock_error_debug(e.is_poisoned(), f);
  }
};

}  // namespace vela::core::fmt

namespace vela::std::sync::poison {
template <class TryResult>
core::fmt::Result debug_lock(core::fmt::Formatter& f, Str name, TryResult&& attempt,
                             bool poisoned) {
  auto d = f.debug_struct(name);
  if (attempt.is_ok()) {
    d.field("data", **attempt);
  } else if (attempt.error().is_poisoned()) {
    auto g = ::std::move(attempt).error().into_poison_error().into_inner();
    d.field("data", *g);
  } else {
    d.field("data", core::fmt::DebugVerbatim{"<locked>"});
  }
  d.field("poisoned", poisoned);
  return d.finish_non_exhaustive();
}
}  // namespace vela::std::sync::poison
