// Wakers: the lists of threads blocked on one side of a channel.
//
// An entry is a blocked operation: its id, an optional packet (the rendezvous channel hands
// values over through it) and the waiting thread's context. `try_select` completes the first
// entry of another thread: it decides that entry's selection word for its operation, unparks
// the thread and removes the entry. `disconnect` decides every entry as DISCONNECTED.
//
// SyncWaker puts a Waker behind a mutex and keeps an `is_empty` flag beside it, so that the
// common case, nobody waiting, costs one load. The flag and the channel's own state form a
// handshake that no wake-up falls through: a waiter stores `is_empty = false` (sequentially
// consistent, under the mutex) before it checks the channel once more, and a notifier changes
// the channel with a sequentially consistent operation before it loads the flag. So either the
// waiter sees the change, or the notifier sees the waiter.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sync/mpsc/context.h"
#include "vela/std/sys/sync/mutex/futex.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc::waker {

using context::Context;

struct Entry {
  usize oper;
  void* packet;
  Context cx;
};

class Waker {
 public:
  Waker() = default;
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  void register_(usize oper, const Context& cx) { register_with_packet(oper, nullptr, cx); }
  void register_with_packet(usize oper, void* packet, const Context& cx);
  // Removes the entry of `oper`, if it is still there.
  Option<Entry> unregister(usize oper);
  // Completes one entry of another thread, if there is one.
  Option<Entry> try_select();
  // Decides every entry as DISCONNECTED and wakes its thread.
  void disconnect();
  bool is_empty() const { return entries_.is_empty(); }

 private:
  ::vela::alloc::vec::Vec<Entry> entries_;
};

class SyncWaker {
 public:
  SyncWaker() = default;
  SyncWaker(const SyncWaker&) = delete;
  SyncWaker& operator=(const SyncWaker&) = delete;

  void register_(usize oper, const Context& cx);
  void unregister(usize oper);
  // Wakes one waiting thread, if any; one load when nobody waits. The caller's change of the
  // channel must have been a sequentially consistent operation.
  void notify() {
    if (!is_empty_.load(Ordering::SeqCst)) notify_slow();
  }
  void disconnect();

 private:
  void notify_slow();

  sys::sync::mutex::futex::Mutex lock_;
  Waker inner_;
  Atomic<bool> is_empty_{true};
};

}  // namespace vela::std::sync::mpsc::waker
