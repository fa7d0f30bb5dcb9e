// The blocking loop of the lock-free channels: try, spin and yield a little, then park until a
// peer wakes the thread or the deadline passes, and try again.
#pragma once

#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/std/sync/mpsc/backoff.h"
#include "vela/std/sync/mpsc/context.h"
#include "vela/std/sync/mpsc/errors.h"
#include "vela/std/sync/mpsc/waker.h"
#include "vela/std/time/instant.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc::blocking {

// Calls `attempt()` (which returns an Option: something once the operation completed, or found
// the channel disconnected) until it returns something, and returns that; none when `deadline`
// passed first. Between attempts the thread registers with `waker` and parks; `ready()` tells,
// after the registration, whether an attempt would now get somewhere, so that a change that came
// just before the registration does not leave the thread asleep.
template <class Attempt, class Ready>
auto block_on(waker::SyncWaker& waker, Option<time::Instant> deadline, Attempt&& attempt,
              Ready&& ready) -> decltype(attempt()) {
  for (;;) {
    backoff::Backoff backoff;
    for (;;) {
      auto done = attempt();
      if (done.is_some()) return done;
      if (backoff.is_completed()) break;
      backoff.snooze();
    }
    if (deadline.is_some() && time::Instant::now() >= *deadline) return None;
    context::Context::with([&](const context::Context& cx) {
      const u8 token = 0;
      const usize oper = context::operation_of(token);
      waker.register_(oper, cx);
      if (ready()) (void)cx.try_select(context::ABORTED);
      const usize sel = cx.wait_until(deadline);
      if (sel == context::ABORTED || sel == context::DISCONNECTED) waker.unregister(oper);
    });
  }
}

// The receive of a lock-free channel `chan` (whose tokens come from start_recv and whose
// read gives nothing once it is disconnected), blocking on `receivers` until `deadline`.
template <class C>
core::result::Result<typename C::Value, RecvTimeoutError> recv(C& chan, waker::SyncWaker& receivers,
                                                               Option<time::Instant> deadline) {
  using R = core::result::Result<typename C::Value, RecvTimeoutError>;
  Option<R> got = block_on(
      receivers, deadline,
      [&]() -> Option<R> {
        typename C::Token token;
        if (!chan.start_recv(token)) return None;
        Option<typename C::Value> msg = chan.read(token);
        if (msg.is_none()) return R(Err(RecvTimeoutError::Disconnected));
        return R(Ok(::std::move(*msg)));
      },
      [&] { return !chan.is_empty() || chan.is_disconnected(); });
  if (got.is_none()) return Err(RecvTimeoutError::Timeout);
  return ::std::move(*got);
}

}  // namespace vela::std::sync::mpsc::blocking
