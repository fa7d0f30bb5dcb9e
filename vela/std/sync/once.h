// Once: runs one initializer exactly once per process, however many threads ask.
//
// The word starts INCOMPLETE; the first caller runs the initializer while later ones sleep
// until it finishes. A panicking initializer poisons the Once: `call_once` then panics with
// "Once instance has previously been poisoned", while `call_once_force` runs a new initializer
// that is told (through OnceState) that an earlier one failed. Completion is a single load
// compared with zero, inline in every caller.
#pragma once

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/std/sys/sync/once/futex.h"

namespace vela::std::sync::once {

// What an initializer of `call_once_force` is told: `is_poisoned` says an earlier initializer
// panicked; `poison` makes the Once stay retryable (POISONED) although this one returns.
using OnceState = sys::sync::once::futex::OnceState;

class Once {
 public:
  constexpr Once() = default;
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  bool is_completed() const { return inner_.is_completed(); }

  // Runs `f()` unless some call already completed; panics on a poisoned Once.
  template <class F>
  void call_once(F&& f) const {
    if (__builtin_expect(inner_.is_completed(), 1)) return;
    inner_.call_with(false, [&](OnceState&) { ::std::forward<F>(f)(); });
  }
  // Runs `f(state)` unless some call already completed, also on a poisoned Once.
  template <class F>
  void call_once_force(F&& f) const {
    if (__builtin_expect(inner_.is_completed(), 1)) return;
    inner_.call_with(true, [&](OnceState& s) { ::std::forward<F>(f)(s); });
  }
  // Blocks until some call completed; panics on a poisoned Once.
  void wait() const {
    if (!inner_.is_completed()) inner_.wait(false);
  }
  // Blocks until some call completed, through poisoning.
  void wait_force() const {
    if (!inner_.is_completed()) inner_.wait(true);
  }

  // The low-level Once, for the one-time cells.
  const sys::sync::once::futex::Once& raw() const { return inner_; }

 private:
  sys::sync::once::futex::Once inner_;
};

}  // namespace vela::std::sync::once

namespace vela::std::sync {
using once::Once;
using once::OnceState;
}  // namespace vela::std::sync

namespace vela::core::fmt {
// "Once { .. }"
template <>
struct Debug<std::sync::once::Once> {
  static Result fmt(const std::sync::once::Once&, Formatter& f) {
    return f.debug_struct("Once").finish_non_exhaustive();
  }
};
// "OnceState { poisoned: false, .. }"
template <>
struct Debug<std::sync::once::OnceState> {
  static Result fmt(const std::sync::once::OnceState& s, Formatter& f) {
    const bool poisoned = s.is_poisoned();
    return f.debug_struct("OnceState").field("poisoned", poisoned).finish_non_exhaustive();
  }
};
}  // namespace vela::core::fmt
