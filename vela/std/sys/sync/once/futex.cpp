/*
 * Moves the once word between its states by compare-exchange: the caller that swaps in RUNNING
 * runs the initializer, while others set QUEUED and sleep on the word. The completion guard
 * publishes the outcome and wakes them, whether the initializer returned or unwound. A woken
 * thread reloads the word and decides afresh.
 */
#include "vela/std/sys/sync/once/futex.h"

#include "vela/core/panicking/panic.h"

namespace vela::std::sys::sync::once::futex {
namespace {

using pal::unix::futex::futex_wait;
using pal::unix::futex::futex_wake_all;

[[noreturn]] void poisoned_panic() {
  core::panicking::panic("Once instance has previously been poisoned");
}

// Sets QUEUED if it is clear; false (with `state` reloaded) when the word changed meanwhile.
bool mark_queued(Futex& word, u32& state) {
  if (state & QUEUED) return true;
  if (!word.compare_exchange_weak(state, state | QUEUED, Ordering::Acquire, Ordering::Acquire))
    return false;
  state |= QUEUED;
  return true;
}

}  // namespace

CompletionGuard::~CompletionGuard() {
  // The stored value carries no QUEUED bit, so one exchange both clears the flag and reports
  // whether anyone set it.
  u32 old = state_->exchange(set_state_on_drop_to_, Ordering::Release);
  if (old & QUEUED) futex_wake_all(state_);
}

void Once::call(bool ignore_poisoning, void (*init)(void*, OnceState&), void* data) const {
  u32 state = state_.load(Ordering::Acquire);
  for (;;) {
    switch (state & STATE_MASK) {
      case COMPLETE:
        return;
      case POISONED:
        if (!ignore_poisoning) poisoned_panic();
        [[fallthrough]];
      case INCOMPLETE: {
        // Keeps the mark of threads already asleep in `wait`: 7 (INCOMPLETE | QUEUED) becomes 5,
        // so the guard still wakes them.
        u32 running = RUNNING | (state & QUEUED);
        if (!state_.compare_exchange_weak(state, running, Ordering::Acquire, Ordering::Acquire))
          continue;
        CompletionGuard guard(&state_, POISONED);
        // A successful exchange leaves `state` at its old value, so it still tells whether the
        // word was POISONED.
        OnceState once_state((state & STATE_MASK) == POISONED, COMPLETE);
        init(data, once_state);
        guard.set_state_on_drop_to(once_state.set_state_to());
        return;
      }
      default:  // RUNNING
        if (!mark_queued(state_, state)) continue;
        futex_wait(&state_, state);
        state = state_.load(Ordering::Acquire);
    }
  }
}

void Once::wait(bool ignore_poisoning) const {
  u32 state = state_.load(Ordering::Acquire);
  for (;;) {
    if (state == COMPLETE) return;
    if ((state & STATE_MASK) == POISONED && !ignore_poisoning) poisoned_panic();
    if (!mark_queued(state_, state)) continue;
    futex_wait(&state_, state);
    state = state_.load(Ordering::Acquire);
  }
}

}  // namespace vela::std::sys::sync::once::futex
