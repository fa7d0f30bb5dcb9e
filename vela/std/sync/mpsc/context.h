// The waiting context of a thread that blocks on a channel.
//
// A thread that must wait registers its context with the channel's waker and parks. The
// context's selection word says how the wait ends: 0 while waiting; ABORTED (the waiter gave up,
// on a timeout or because it found the channel ready after all), DISCONNECTED, or the id of the
// operation that another thread completed for it. Whoever moves the word away from 0 first
// decides, so exactly one of "a peer completed my operation" and "I gave up" happens. The
// context also holds the thread's handle (to unpark it), a packet pointer for exchanges that
// hand a value over directly, and the thread's identity (the address of a one-byte
// thread-local), which keeps a thread from being paired with itself.
//
// Each thread keeps one context for reuse; a wait nested inside another (none occurs in the
// channels) or one during thread-local destruction gets a fresh context. The handle is the
// thread's own, or a temporary unnamed one once the thread's handle was destroyed, so channels
// keep working while a thread exits.
#pragma once

#include "vela/core/mem/move.h"

#include "vela/alloc/sync/arc.h"
#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/thread/thread.h"
#include "vela/std/time/instant.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc::context {

// The selection word's values; any value above DISCONNECTED is an operation id.
inline constexpr usize WAITING = 0;
inline constexpr usize ABORTED = 1;
inline constexpr usize DISCONNECTED = 2;

// An operation id: the address of something the waiting thread keeps on its stack while it
// waits, so it is unique among the waits in progress and never below 3.
template <class T>
usize operation_of(const T& token) {
  return reinterpret_cast<usize>(&token);
}

class Context {
  struct Inner {
    Inner(thread::Thread t, usize id) : thread(::std::move(t)), thread_id(id) {}
    Atomic<usize> select{WAITING};
    Atomic<void*> packet{nullptr};
    thread::Thread thread;
    usize thread_id;
  };

 public:
  // A new context for the calling thread.
  static Context new_();

  // Runs `f(cx)` with the calling thread's reset context.
  template <class F>
  static decltype(auto) with(F&& f) {
    Context cx = take_cached();
    struct PutBack {
      Context* cx;
      ~PutBack() { put_back(::std::move(*cx)); }
    } put_back_on_exit{&cx};
    return f(static_cast<const Context&>(cx));
  }

  Context(Context&&) noexcept = default;
  Context& operator=(Context&&) noexcept = default;
  Context clone() const { return Context(inner_.clone()); }

  // Moves the selection word from WAITING to `select`; false when it was already decided.
  bool try_select(usize select) const {
    usize expected = WAITING;
    return inner_->select.compare_exchange_strong(expected, select, Ordering::AcqRel,
                                                  Ordering::Acquire);
  }
  usize selected() const { return inner_->select.load(Ordering::Acquire); }
  void store_packet(void* packet) const { inner_->packet.store(packet, Ordering::Release); }

  // Parks until the selection word is decided, or until `deadline`, when it decides ABORTED
  // itself (unless a peer decided first). Returns the decision.
  usize wait_until(Option<time::Instant> deadline) const;

  void unpark() const { inner_->thread.unpark(); }
  usize thread_id() const { return inner_->thread_id; }

 private:
  explicit Context(::vela::alloc::sync::Arc<Inner> inner) : inner_(::std::move(inner)) {}
  static Context take_cached();
  static void put_back(Context cx);
  void reset() const {
    inner_->select.store(WAITING, Ordering::Release);
    inner_->packet.store(nullptr, Ordering::Release);
  }

  ::vela::alloc::sync::Arc<Inner> inner_;
};

// The calling thread's identity for pairing: the address of a one-byte thread-local.
usize current_thread_id();

}  // namespace vela::std::sync::mpsc::context
