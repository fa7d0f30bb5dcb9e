// The low-level one-time initializer: one futex word.
//
// The word is COMPLETE (0), RUNNING (1), POISONED (2) or INCOMPLETE (3, the initial value), plus
// the QUEUED bit (4) while threads sleep on it. COMPLETE is zero so the completion test is a
// single load compared with zero.
#pragma once

#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sys/pal/unix/futex.h"
#include "vela/types.h"

namespace vela::std::sys::sync::once::futex {

using pal::unix::futex::Futex;

inline constexpr u32 COMPLETE = 0;
inline constexpr u32 RUNNING = 1;
inline constexpr u32 POISONED = 2;
inline constexpr u32 INCOMPLETE = 3;
inline constexpr u32 QUEUED = 4;
inline constexpr u32 STATE_MASK = 3;

// What an initializer is told and may change: whether an earlier attempt panicked, and the
// state the word takes when the initializer returns normally (COMPLETE unless it asks to stay
// retryable by poisoning).
class OnceState {
 public:
  OnceState(bool poisoned, u32 set_state_to) : poisoned_(poisoned), set_state_to_(set_state_to) {}
  bool is_poisoned() const { return poisoned_; }
  void poison() { set_state_to_ = POISONED; }
  u32 set_state_to() const { return set_state_to_; }

 private:
  bool poisoned_;
  u32 set_state_to_;
};

// Stores its value into the word when destroyed and wakes every sleeper if any was queued. It
// stays POISONED unless the initializer returned, so a panic that unwinds through it poisons.
class CompletionGuard {
 public:
  CompletionGuard(Futex* state, u32 set_state_on_drop_to)
      : state_(state), set_state_on_drop_to_(set_state_on_drop_to) {}
  CompletionGuard(const CompletionGuard&) = delete;
  CompletionGuard& operator=(const CompletionGuard&) = delete;
  ~CompletionGuard();
  void set_state_on_drop_to(u32 state) { set_state_on_drop_to_ = state; }

 private:
  Futex* state_;
  u32 set_state_on_drop_to_;
};

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  bool is_completed() const { return state_.load(Ordering::Acquire) == COMPLETE; }

  // Runs `init(data, state)` unless the Once is complete; concurrent callers wait for the
  // running one. A POISONED Once panics unless `ignore_poisoning`. The initializer may unwind.
  void call(bool ignore_poisoning, void (*init)(void* data, OnceState& state), void* data) const;

  // `call` with any callable taking `OnceState&`; the completed check is inline.
  template <class F>
  void call_with(bool ignore_poisoning, F&& init) const {
    if (is_completed()) return;
    using Fn = ::std::remove_reference_t<F>;
    call(
        ignore_poisoning, [](void* data, OnceState& state) { (*static_cast<Fn*>(data))(state); },
        const_cast<void*>(static_cast<const void*>(&init)));
  }

  // Blocks until the Once is complete (or, with `ignore_poisoning`, until no initializer runs
  // and the word is COMPLETE); a POISONED Once panics unless `ignore_poisoning`.
  void wait(bool ignore_poisoning) const;

  // The futex word, for inspection.
  const Futex& state() const { return state_; }

 private:
  mutable Futex state_{INCOMPLETE};
};

}  // namespace vela::std::sys::sync::once::futex
