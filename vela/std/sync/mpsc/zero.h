// The rendezvous channel (capacity 0): a send completes only when a receiver takes the value.
//
// Both sides meet under one mutex. A sender that finds a blocked receiver writes the value
// straight into the receiver's packet; otherwise it blocks with its value in a packet on its
// own stack until a receiver takes it from there. A receiver does the mirror image. The packet's
// `ready` flag, set by the side that completes the exchange, says when the value has been moved,
// so the owner of the packet may return (and its stack frame, the packet with it, may go).
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sync/mpsc/backoff.h"
#include "vela/std/sync/mpsc/context.h"
#include "vela/std/sync/mpsc/errors.h"
#include "vela/std/sync/mpsc/waker.h"
#include "vela/std/sys/sync/mutex/futex.h"
#include "vela/std/time/instant.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc::zero {

using core::result::Result;

template <class T>
class Channel {
  struct Packet {
    Atomic<bool> ready{false};
    Option<T> msg;
    void wait_ready() const {
      backoff::Backoff backoff;
      while (!ready.load(Ordering::Acquire)) backoff.snooze();
    }
  };

  // The channel's mutex, held for a scope.
  class Locked {
   public:
    explicit Locked(Channel& c) : c_(&c) { c_->lock_.lock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { unlock(); }
    void unlock() {
      if (c_ != nullptr) c_->lock_.unlock();
      c_ = nullptr;
    }

   private:
    Channel* c_;
  };

 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Result<Unit, TrySendError<T>> try_send(T msg) {
    using E = TrySendError<T>;
    Locked g(*this);
    if (hand_to_waiting_receiver(g, msg)) return Ok();
    if (disconnected_) return Err(E(E::Kind::Disconnected, ::std::move(msg)));
    return Err(E(E::Kind::Full, ::std::move(msg)));
  }

  // Blocks until a receiver takes the value, or until `deadline` (none: without limit).
  Result<Unit, SendTimeoutError<T>> send(T msg, Option<time::Instant> deadline) {
    using E = SendTimeoutError<T>;
    Locked g(*this);
    if (hand_to_waiting_receiver(g, msg)) return Ok();
    if (disconnected_) return Err(E(E::Kind::Disconnected, ::std::move(msg)));
    return context::Context::with([&](const context::Context& cx) -> Result<Unit, E> {
      Packet packet;
      packet.msg = ::std::move(msg);
      const usize oper = context::operation_of(packet);
      senders_.register_with_packet(oper, &packet, cx);
      g.unlock();
      const usize sel = cx.wait_until(deadline);
      if (sel == context::ABORTED || sel == context::DISCONNECTED) {
        Locked again(*this);
        Option<waker::Entry> mine = senders_.unregister(oper);
        return Err(E(sel == context::ABORTED ? E::Kind::Timeout : E::Kind::Disconnected,
                     ::std::move(*packet.msg.take())));
      }
      // A receiver selected this send; it takes the value and then sets `ready`.
      packet.wait_ready();
      return Ok();
    });
  }

  Result<T, TryRecvError> try_recv() {
    Locked g(*this);
    if (Option<T> msg = take_from_waiting_sender(g); msg.is_some()) return Ok(::std::move(*msg));
    if (disconnected_) return Err(TryRecvError::Disconnected);
    return Err(TryRecvError::Empty);
  }

  Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) {
    Locked g(*this);
    if (Option<T> msg = take_from_waiting_sender(g); msg.is_some()) return Ok(::std::move(*msg));
    if (disconnected_) return Err(RecvTimeoutError::Disconnected);
    return context::Context::with([&](const context::Context& cx) -> Result<T, RecvTimeoutError> {
      Packet packet;
      const usize oper = context::operation_of(packet);
      receivers_.register_with_packet(oper, &packet, cx);
      g.unlock();
      const usize sel = cx.wait_until(deadline);
      if (sel == context::ABORTED || sel == context::DISCONNECTED) {
        Locked again(*this);
        Option<waker::Entry> mine = receivers_.unregister(oper);
        return Err(sel == context::ABORTED ? RecvTimeoutError::Timeout
                                           : RecvTimeoutError::Disconnected);
      }
      // A sender selected this receive; it writes the value and then sets `ready`.
      packet.wait_ready();
      return Ok(::std::move(*packet.msg.take()));
    });
  }

  // Wakes every blocked thread with DISCONNECTED; true the first time.
  bool disconnect() {
    Locked g(*this);
    if (disconnected_) return false;
    disconnected_ = true;
    senders_.disconnect();
    receivers_.disconnect();
    return true;
  }

 private:
  // Under the lock: gives `msg` to a blocked receiver, if there is one (releasing the lock
  // before the hand-over).
  bool hand_to_waiting_receiver(Locked& g, T& msg) {
    Option<waker::Entry> receiver = receivers_.try_select();
    if (receiver.is_none()) return false;
    g.unlock();
    hand_over(receiver->packet, ::std::move(msg));
    return true;
  }
  // Under the lock: takes the value of a blocked sender, if there is one.
  Option<T> take_from_waiting_sender(Locked& g) {
    Option<waker::Entry> sender = senders_.try_select();
    if (sender.is_none()) return None;
    g.unlock();
    return take_over(sender->packet);
  }
  // Into a blocked receiver's packet.
  static void hand_over(void* p, T&& msg) {
    Packet& packet = *static_cast<Packet*>(p);
    packet.msg = ::std::move(msg);
    packet.ready.store(true, Ordering::Release);
  }
  // Out of a blocked sender's packet; the sender may return once `ready` is set.
  static T take_over(void* p) {
    Packet& packet = *static_cast<Packet*>(p);
    T msg = ::std::move(*packet.msg.take());
    packet.ready.store(true, Ordering::Release);
    return msg;
  }

  sys::sync::mutex::futex::Mutex lock_;
  waker::Waker senders_;
  waker::Waker receivers_;
  bool disconnected_ = false;
};

}  // namespace vela::std::sync::mpsc::zero
