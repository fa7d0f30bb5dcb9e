// The shared allocation of one channel, with the counts of its sending and receiving handles.
//
// When the last sender goes, the channel is told that its senders are disconnected; when the
// receiver goes, that its receivers are. The second of the two sides to go frees the channel
// (and with it any messages still in it).
#pragma once

#include <new>
#include "vela/core/mem/move.h"

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/sync/atomic.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc::counter {

template <class C>
struct Counter {
  Atomic<usize> senders;
  Atomic<usize> receivers;
  Atomic<bool> destroy;
  C chan;
};

// Allocates a channel with one sender and one receiver.
template <class C, class... A>
Counter<C>* make(A&&... args) {
  void* mem = ::vela::alloc::alloc::alloc_or_fail(core::alloc::Layout::of<Counter<C>>());
  auto* c = static_cast<Counter<C>*>(mem);
  ::new (&c->senders) Atomic<usize>(1);
  ::new (&c->receivers) Atomic<usize>(1);
  ::new (&c->destroy) Atomic<bool>(false);
  ::new (&c->chan) C(::std::forward<A>(args)...);
  return c;
}

template <class C>
void free(Counter<C>* c) {
  struct Dealloc {
    Counter<C>* c;
    ~Dealloc() { ::vela::alloc::alloc::dealloc(c, core::alloc::Layout::of<Counter<C>>()); }
  } dealloc_on_exit{c};
  c->chan.~C();  // drops the messages left, which is program code
}

// One handle's share: `side` is the senders' or the receivers' count.
template <class C>
void acquire(Atomic<usize>& side) {
  if (side.fetch_add(1, Ordering::Relaxed) > (~usize{0} >> 1)) __builtin_trap();
}

// Drops one handle of `side`; the last one runs `disconnect(chan)`, and the side that goes
// second frees the channel.
template <class C, class Disconnect>
void release(Counter<C>* c, Atomic<usize>& side, Disconnect disconnect) {
  if (side.fetch_sub(1, Ordering::AcqRel) != 1) return;
  disconnect(c->chan);
  if (c->destroy.exchange(true, Ordering::AcqRel)) free(c);
}

}  // namespace vela::std::sync::mpsc::counter
