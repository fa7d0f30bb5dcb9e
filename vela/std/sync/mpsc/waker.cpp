/*
 * Registers blocked operations, then completes or disconnects them through their contexts.
 * SyncWaker changes its list only under its mutex and updates the empty flag before unlocking, so
 * the two agree whenever the lock is free.
 */
#include "vela/std/sync/mpsc/waker.h"

#include <utility>

namespace vela::std::sync::mpsc::waker {

namespace {

// Holds a low-level mutex for a scope.
class Locked {
 public:
  explicit Locked(const sys::sync::mutex::futex::Mutex& m) : m_(m) { m_.lock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  ~Locked() { m_.unlock(); }

 private:
  const sys::sync::mutex::futex::Mutex& m_;
};

}  // namespace

void Waker::register_with_packet(usize oper, void* packet, const Context& cx) {
  entries_.push(Entry{oper, packet, cx.clone()});
}

Option<Entry> Waker::unregister(usize oper) {
  for (usize i = 0; i < entries_.len(); ++i)
    if (entries_[i].oper == oper) return entries_.remove(i);
  return None;
}

Option<Entry> Waker::try_select() {
  const usize self = context::current_thread_id();
  for (usize i = 0; i < entries_.len(); ++i) {
    Entry& e = entries_[i];
    if (e.cx.thread_id() == self) continue;
    // Fails when the entry was already decided; the scan then moves on and leaves it for
    // unregister.
    if (e.cx.try_select(e.oper)) {
      // Comes before the unpark, so that the packet is in place when the thread wakes.
      if (e.packet != nullptr) e.cx.store_packet(e.packet);
      e.cx.unpark();
      return entries_.remove(i);
    }
  }
  return None;
}

void Waker::disconnect() {
  // Decided entries stay listed until unregister removes them, so with waiters present SyncWaker's
  // flag remains false afterwards.
  for (Entry& e : entries_)
    if (e.cx.try_select(context::DISCONNECTED)) e.cx.unpark();
}

void SyncWaker::register_(usize oper, const Context& cx) {
  Locked g(lock_);
  inner_.register_(oper, cx);
  is_empty_.store(false, Ordering::SeqCst);
}

void SyncWaker::unregister(usize oper) {
  Locked g(lock_);
  Option<Entry> removed = inner_.unregister(oper);
  is_empty_.store(inner_.is_empty(), Ordering::SeqCst);
}

void SyncWaker::notify_slow() {
  Locked g(lock_);
  // Another notifier may have emptied the list since notify loaded the flag without the lock.
  if (is_empty_.load(Ordering::SeqCst)) return;
  Option<Entry> woken = inner_.try_select();
  is_empty_.store(inner_.is_empty(), Ordering::SeqCst);
}

void SyncWaker::disconnect() {
  Locked g(lock_);
  inner_.disconnect();
  is_empty_.store(inner_.is_empty(), Ordering::SeqCst);
}

}  // namespace vela::std::sync::mpsc::waker
