// Channels: values sent from any number of threads to one receiver, in the order sent.
//
//   auto [tx, rx] = vela::std::sync::mpsc::channel<int>();       // unbounded
//   auto [stx, srx] = vela::std::sync::mpsc::sync_channel<int>(4);  // at most 4 waiting
//   tx.send(1).unwrap();
//   int v = rx.recv().unwrap();
//
// `channel` never blocks a sender. `sync_channel(n)` blocks a sender while n values wait;
// `sync_channel(0)` is a rendezvous: a send completes when a receiver takes the value. A
// Receiver is used by one thread at a time (it may move between threads); Sender and
// SyncSender may be cloned, and each clone sent to another thread.
//
// Dropping every sender disconnects the channel for the receiver: it still gets the values
// that were sent, then RecvError. Dropping the receiver disconnects it for the senders: sends
// fail with the value given back, and the values still queued are dropped at once. Blocked
// threads are woken by either disconnection.
//
// The unbounded and bounded queues are lock-free (vela/std/sync/mpsc/list.h, array.h); the
// rendezvous channel meets under a mutex (zero.h). A blocked thread parks on its own handle's
// parker through its waiting context (context.h).
#pragma once

#include <type_traits>
#include "vela/core/mem/move.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/time/duration.h"
#include "vela/std/sync/mpsc/array.h"
#include "vela/std/sync/mpsc/counter.h"
#include "vela/std/sync/mpsc/errors.h"
#include "vela/std/sync/mpsc/list.h"
#include "vela/std/sync/mpsc/zero.h"
#include "vela/std/time/instant.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc {

using core::result::Result;
using core::time::Duration;

template <class T>
class Sender;
template <class T>
class SyncSender;
template <class T>
class Receiver;

template <class T>
struct Channel {
  Sender<T> tx;
  Receiver<T> rx;
};
template <class T>
struct SyncChannel {
  SyncSender<T> tx;
  Receiver<T> rx;
};
template <class T>
Channel<T> channel();
template <class T>
SyncChannel<T> sync_channel(usize bound);

namespace detail {
// The deadline `timeout` from now; none when it lies beyond what the clock can represent
// (the wait then has no limit).
inline Option<time::Instant> deadline_after(Duration timeout) {
  return time::Instant::now().checked_add(timeout);
}
template <class C>
using Counted = counter::Counter<C>*;
}  // namespace detail

// The sending half of an unbounded channel.
template <class T>
class Sender {
  using Chan = list::Channel<T>;

 public:
  Sender(Sender&& o) noexcept : c_(o.c_) { o.c_ = nullptr; }
  Sender& operator=(Sender&& o) noexcept(false) {
    if (this != &o) {
      release();
      c_ = o.c_;
      o.c_ = nullptr;
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() noexcept(false) { release(); }

  // Another sender of the same channel.
  Sender clone() const {
    counter::acquire<Chan>(c_->senders);
    return Sender(c_);
  }

  // Queues `value`; never blocks. Fails only when the receiver is gone, giving the value back.
  Result<Unit, SendError<T>> send(T value) {
    auto r = c_->chan.send(::std::move(value));
    if (r.is_err()) return Err(SendError<T>{::std::move(r).error()});
    return Ok();
  }

 private:
  friend Channel<T> channel<T>();
  explicit Sender(counter::Counter<Chan>* c) : c_(c) {}
  void release() {
    if (c_ == nullptr) return;
    counter::Counter<Chan>* c = c_;
    c_ = nullptr;
    counter::release(c, c->senders, [](Chan& ch) { ch.disconnect_senders(); });
  }
  counter::Counter<Chan>* c_;
};

// The sending half of a bounded channel.
template <class T>
class SyncSender {
  using Array = array::Channel<T>;
  using Zero = zero::Channel<T>;

 public:
  SyncSender(SyncSender&& o) noexcept : zero_(o.zero_), c_(o.c_) { o.c_ = nullptr; }
  SyncSender& operator=(SyncSender&& o) noexcept(false) {
    if (this != &o) {
      release();
      zero_ = o.zero_;
      c_ = o.c_;
      o.c_ = nullptr;
    }
    return *this;
  }
  SyncSender(const SyncSender&) = delete;
  SyncSender& operator=(const SyncSender&) = delete;
  ~SyncSender() noexcept(false) { release(); }

  SyncSender clone() const {
    if (zero_)
      counter::acquire<Zero>(zero()->senders);
    else
      counter::acquire<Array>(array()->senders);
    return SyncSender(zero_, c_);
  }

  // Waits for room (for a receiver, at capacity 0) and queues `value`. Fails only when the
  // receiver is gone.
  Result<Unit, SendError<T>> send(T value) {
    auto r = zero_ ? zero()->chan.send(::std::move(value), None)
                   : array()->chan.send(::std::move(value), None);
    if (r.is_err()) return Err(SendError<T>{::std::move(r).error().into_inner()});
    return Ok();
  }

  // Queues `value` only if there is room now (a receiver waiting, at capacity 0): Full or
  // Disconnected otherwise, with the value given back.
  Result<Unit, TrySendError<T>> try_send(T value) {
    return zero_ ? zero()->chan.try_send(::std::move(value))
                 : array()->chan.try_send(::std::move(value));
  }

  // As send, giving up after `timeout`: Timeout or Disconnected, with the value given back.
  Result<Unit, SendTimeoutError<T>> send_timeout(T value, Duration timeout) {
    const Option<time::Instant> deadline = detail::deadline_after(timeout);
    return zero_ ? zero()->chan.send(::std::move(value), deadline)
                 : array()->chan.send(::std::move(value), deadline);
  }

 private:
  friend SyncChannel<T> sync_channel<T>(usize);
  SyncSender(bool zero, void* c) : zero_(zero), c_(c) {}
  counter::Counter<Zero>* zero() const { return static_cast<counter::Counter<Zero>*>(c_); }
  counter::Counter<Array>* array() const { return static_cast<counter::Counter<Array>*>(c_); }
  void release() {
    if (c_ == nullptr) return;
    void* c = c_;
    c_ = nullptr;
    if (zero_) {
      auto* z = static_cast<counter::Counter<Zero>*>(c);
      counter::release(z, z->senders, [](Zero& ch) { ch.disconnect(); });
    } else {
      auto* a = static_cast<counter::Counter<Array>*>(c);
      counter::release(a, a->senders, [](Array& ch) { ch.disconnect(); });
    }
  }
  bool zero_;
  void* c_;
};

template <class T>
class Iter;
template <class T>
class TryIter;

// The receiving half of a channel of either kind.
template <class T>
class Receiver {
  using List = list::Channel<T>;
  using Array = array::Channel<T>;
  using Zero = zero::Channel<T>;

 public:
  enum class Flavor : u8 { List, Array, Zero };

  Receiver(Receiver&& o) noexcept : flavor_(o.flavor_), c_(o.c_) { o.c_ = nullptr; }
  Receiver& operator=(Receiver&& o) noexcept(false) {
    if (this != &o) {
      release();
      flavor_ = o.flavor_;
      c_ = o.c_;
      o.c_ = nullptr;
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() noexcept(false) { release(); }

  // Waits for a value; RecvError once every sender is gone and nothing is left.
  Result<T, RecvError> recv() {
    auto r = recv_until(None);
    if (r.is_err()) return Err(RecvError{});
    return Ok(::std::move(*r));
  }
  // A value if one is there now: Empty or Disconnected otherwise.
  Result<T, TryRecvError> try_recv() {
    switch (flavor_) {
      case Flavor::List:
        return counted<List>()->chan.try_recv();
      case Flavor::Array:
        return counted<Array>()->chan.try_recv();
      default:
        return counted<Zero>()->chan.try_recv();
    }
  }
  // As recv, giving up after `timeout` (a timeout beyond the clock's range waits without
  // limit).
  Result<T, RecvTimeoutError> recv_timeout(Duration timeout) {
    return recv_until(detail::deadline_after(timeout));
  }
  // As recv, giving up at `deadline`.
  Result<T, RecvTimeoutError> recv_deadline(time::Instant deadline) {
    return recv_until(Option<time::Instant>(deadline));
  }

  // The values as they come, until the channel is disconnected and empty.
  Iter<T> iter() { return Iter<T>(*this); }
  // The values there now, without waiting.
  TryIter<T> try_iter() { return TryIter<T>(*this); }

 private:
  friend Channel<T> channel<T>();
  friend SyncChannel<T> sync_channel<T>(usize);
  Receiver(Flavor flavor, void* c) : flavor_(flavor), c_(c) {}
  template <class C>
  counter::Counter<C>* counted() const {
    return static_cast<counter::Counter<C>*>(c_);
  }
  Result<T, RecvTimeoutError> recv_until(Option<time::Instant> deadline) {
    switch (flavor_) {
      case Flavor::List:
        return counted<List>()->chan.recv(deadline);
      case Flavor::Array:
        return counted<Array>()->chan.recv(deadline);
      default:
        return counted<Zero>()->chan.recv(deadline);
    }
  }
  void release() {
    if (c_ == nullptr) return;
    void* c = c_;
    c_ = nullptr;
    switch (flavor_) {
      case Flavor::List: {
        auto* l = static_cast<counter::Counter<List>*>(c);
        counter::release(l, l->receivers, [](List& ch) { ch.disconnect_receivers(); });
        break;
      }
      case Flavor::Array: {
        auto* a = static_cast<counter::Counter<Array>*>(c);
        counter::release(a, a->receivers, [](Array& ch) { ch.disconnect_receivers(); });
        break;
      }
      default: {
        auto* z = static_cast<counter::Counter<Zero>*>(c);
        counter::release(z, z->receivers, [](Zero& ch) { ch.disconnect(); });
        break;
      }
    }
  }
  Flavor flavor_;
  void* c_;
};

// Range-for over what an iterator's `next()` yields: `for (T& v : rx.iter())`.
template <class It, class T>
class IterCursor {
 public:
  IterCursor() = default;
  explicit IterCursor(It* it) : it_(it), current_(it->next()) {}
  T& operator*() { return *current_; }
  IterCursor& operator++() {
    current_ = it_->next();
    return *this;
  }
  // Only compared with the end cursor: equal once the iterator is done.
  friend bool operator==(const IterCursor& a, const IterCursor& b) {
    return a.current_.is_none() && b.current_.is_none();
  }

 private:
  It* it_ = nullptr;
  Option<T> current_;
};

template <class T>
class Iter {
 public:
  explicit Iter(Receiver<T>& rx) : rx_(&rx) {}
  // The next value, waiting for it; none once the channel is disconnected and empty.
  Option<T> next() {
    auto r = rx_->recv();
    if (r.is_err()) return None;
    return ::std::move(*r);
  }
  IterCursor<Iter, T> begin() { return IterCursor<Iter, T>(this); }
  IterCursor<Iter, T> end() { return IterCursor<Iter, T>(); }
  const Receiver<T>& receiver() const { return *rx_; }

 private:
  Receiver<T>* rx_;
};

template <class T>
class TryIter {
 public:
  explicit TryIter(Receiver<T>& rx) : rx_(&rx) {}
  // The next value there now; none when the channel is empty or disconnected.
  Option<T> next() {
    auto r = rx_->try_recv();
    if (r.is_err()) return None;
    return ::std::move(*r);
  }
  IterCursor<TryIter, T> begin() { return IterCursor<TryIter, T>(this); }
  IterCursor<TryIter, T> end() { return IterCursor<TryIter, T>(); }
  const Receiver<T>& receiver() const { return *rx_; }

 private:
  Receiver<T>* rx_;
};

// A new unbounded channel.
template <class T>
Channel<T> channel() {
  auto* c = counter::make<list::Channel<T>>();
  return Channel<T>{Sender<T>(c), Receiver<T>(Receiver<T>::Flavor::List, c)};
}

// A new channel that holds at most `bound` values; 0 makes every send a rendezvous.
template <class T>
SyncChannel<T> sync_channel(usize bound) {
  if (bound == 0) {
    auto* c = counter::make<zero::Channel<T>>();
    return SyncChannel<T>{SyncSender<T>(true, c), Receiver<T>(Receiver<T>::Flavor::Zero, c)};
  }
  auto* c = counter::make<array::Channel<T>>(bound);
  return SyncChannel<T>{SyncSender<T>(false, c), Receiver<T>(Receiver<T>::Flavor::Array, c)};
}

}  // namespace vela::std::sync::mpsc

namespace vela::core::fmt {
// "Sender { .. }", "SyncSender { .. }", "Receiver { .. }", "Iter { rx: Receiver { .. } }",
// "TryIter { rx: Receiver { .. } }": a channel's state is not shown.
template <class T>
struct Debug<std::sync::mpsc::Sender<T>> {
  static Result fmt(const std::sync::mpsc::Sender<T>&, Formatter& f) {
    return f.debug_struct("Sender").finish_non_exhaustive();
  }
};
template <class T>
struct Debug<std::sync::mpsc::SyncSender<T>> {
  static Result fmt(const std::sync::mpsc::SyncSender<T>&, Formatter& f) {
    return f.debug_struct("SyncSender").finish_non_exhaustive();
  }
};
template <class T>
struct Debug<std::sync::mpsc::Receiver<T>> {
  static Result fmt(const std::sync::mpsc::Receiver<T>&, Formatter& f) {
    return f.debug_struct("Receiver").finish_non_exhaustive();
  }
};
template <class T>
struct Debug<std::sync::mpsc::Iter<T>> {
  static Result fmt(const std::sync::mpsc::Iter<T>& it, Formatter& f) {
    return f.debug_struct_field1_finish("Iter", "rx", it.receiver());
  }
};
template <class T>
struct Debug<std::sync::mpsc::TryIter<T>> {
  static Result fmt(const std::sync::mpsc::TryIter<T>& it, Formatter& f) {
    return f.debug_struct_field1_finish("TryIter", "rx", it.receiver());
  }
};
}  // namespace vela::core::fmt
