// The bounded channel: a lock-free ring of `cap` slots, each with a stamp.
//
// Head and tail are a slot index in the bits below MARK_BIT (the smallest power of two above
// `cap`) and a lap count above it, in steps of ONE_LAP (twice MARK_BIT); MARK_BIT set in the
// tail marks the channel disconnected. A slot's stamp tells whose turn it is: equal to the tail
// when a sender may fill it, one above the head when a receiver may take it. A sender that finds
// the slot one lap behind (still full) and the head a lap behind the tail sees the channel full; a
// receiver that finds the stamp equal to the head and the tail there sees it empty. Senders block
// while it is full, the receiver while it is empty.
#pragma once

#include <new>
#include <type_traits>
#include "vela/core/mem/move.h"

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sync/mpsc/backoff.h"
#include "vela/std/sync/mpsc/blocking.h"
#include "vela/std/sync/mpsc/errors.h"
#include "vela/std/sync/mpsc/waker.h"
#include "vela/std/time/instant.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc::array {

using backoff::Backoff;
using core::result::Result;

template <class T>
class Channel {
  struct Slot {
    Atomic<usize> stamp;
    alignas(T) unsigned char msg[sizeof(T)];
    T* value() { return ::std::launder(reinterpret_cast<T*>(msg)); }
  };

 public:
  using Value = T;

  struct Token {
    Slot* slot = nullptr;  // null: disconnected
    usize stamp = 0;
  };

  // `cap` is at least 1.
  explicit Channel(usize cap)
      : cap_(cap), mark_bit_(next_power_of_two(cap + 1)), one_lap_(mark_bit_ * 2) {
    buffer_ = static_cast<Slot*>(::vela::alloc::alloc::alloc_or_fail(layout()));
    for (usize i = 0; i < cap_; ++i) ::new (&buffer_[i].stamp) Atomic<usize>(i);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  ~Channel() noexcept(::std::is_nothrow_destructible_v<T>) {
    struct Free {
      Channel* c;
      ~Free() { ::vela::alloc::alloc::dealloc(c->buffer_, c->layout()); }
    } free_on_exit{this};
    const usize head = head_.load(Ordering::Relaxed);
    const usize tail = tail_.load(Ordering::Relaxed) & ~mark_bit_;
    const usize hix = head & (mark_bit_ - 1);
    const usize tix = tail & (mark_bit_ - 1);
    usize len;
    if (hix < tix)
      len = tix - hix;
    else if (hix > tix)
      len = cap_ - hix + tix;
    else
      len = tail == head ? 0 : cap_;
    for (usize i = 0; i < len; ++i) {
      const usize index = hix + i < cap_ ? hix + i : hix + i - cap_;
      buffer_[index].value()->~T();
    }
  }

  // Reserves a slot. False when the channel is full; true with a null slot when disconnected.
  bool start_send(Token& token) {
    Backoff backoff;
    usize tail = tail_.load(Ordering::Relaxed);
    for (;;) {
      if ((tail & mark_bit_) != 0) {
        token.slot = nullptr;
        return true;
      }
      const usize index = tail & (mark_bit_ - 1);
      const usize lap = tail & ~(one_lap_ - 1);
      Slot& slot = buffer_[index];
      const usize stamp = slot.stamp.load(Ordering::Acquire);
      if (tail == stamp) {
        const usize new_tail = index + 1 < cap_ ? tail + 1 : lap + one_lap_;
        if (tail_.compare_exchange_weak(tail, new_tail, Ordering::SeqCst, Ordering::Relaxed)) {
          token.slot = &slot;
          token.stamp = tail + 1;
          return true;
        }
        backoff.spin();
      } else if (stamp + one_lap_ == tail + 1) {
        core::sync::atomic::fence(Ordering::SeqCst);
        const usize head = head_.load(Ordering::Relaxed);
        if (head + one_lap_ == tail) return false;  // full
        backoff.spin();
        tail = tail_.load(Ordering::Relaxed);
      } else {
        // Another sender reserved the slot and has not written it yet.
        backoff.snooze();
        tail = tail_.load(Ordering::Relaxed);
      }
    }
  }

  Result<Unit, T> write(Token& token, T&& msg) {
    if (token.slot == nullptr) return Err(::std::move(msg));
    ::new (static_cast<void*>(token.slot->msg)) T(::std::move(msg));
    token.slot->stamp.store(token.stamp, Ordering::SeqCst);
    receivers_.notify();
    return Ok();
  }

  // Reserves the next message. False when empty; true with a null slot when empty and
  // disconnected.
  bool start_recv(Token& token) {
    Backoff backoff;
    usize head = head_.load(Ordering::Relaxed);
    for (;;) {
      const usize index = head & (mark_bit_ - 1);
      const usize lap = head & ~(one_lap_ - 1);
      Slot& slot = buffer_[index];
      const usize stamp = slot.stamp.load(Ordering::Acquire);
      if (head + 1 == stamp) {
        const usize new_head = index + 1 < cap_ ? head + 1 : lap + one_lap_;
        if (head_.compare_exchange_weak(head, new_head, Ordering::SeqCst, Ordering::Relaxed)) {
          token.slot = &slot;
          token.stamp = head + one_lap_;
          return true;
        }
        backoff.spin();
      } else if (stamp == head) {
        core::sync::atomic::fence(Ordering::SeqCst);
        const usize tail = tail_.load(Ordering::Relaxed);
        if ((tail & ~mark_bit_) == head) {
          if ((tail & mark_bit_) != 0) {
            token.slot = nullptr;
            return true;
          }
          return false;
        }
        backoff.spin();
        head = head_.load(Ordering::Relaxed);
      } else {
        // A sender reserved the slot and has not written it yet.
        backoff.snooze();
        head = head_.load(Ordering::Relaxed);
      }
    }
  }

  Option<T> read(Token& token) {
    if (token.slot == nullptr) return None;
    T* value = token.slot->value();
    Option<T> msg(::std::move(*value));
    value->~T();
    token.slot->stamp.store(token.stamp, Ordering::SeqCst);
    senders_.notify();
    return msg;
  }

  Result<Unit, TrySendError<T>> try_send(T msg) {
    Token token;
    if (!start_send(token))
      return Err(TrySendError<T>(TrySendError<T>::Kind::Full, ::std::move(msg)));
    auto r = write(token, ::std::move(msg));
    if (r.is_err())
      return Err(TrySendError<T>(TrySendError<T>::Kind::Disconnected, ::std::move(r).error()));
    return Ok();
  }

  // Waits for room until `deadline` (none: without limit).
  Result<Unit, SendTimeoutError<T>> send(T msg, Option<time::Instant> deadline) {
    using E = SendTimeoutError<T>;
    auto sent = blocking::block_on(
        senders_, deadline,
        [&]() -> Option<Result<Unit, E>> {
          Token token;
          if (!start_send(token)) return None;
          auto r = write(token, ::std::move(msg));
          if (r.is_err())
            return Result<Unit, E>(Err(E(E::Kind::Disconnected, ::std::move(r).error())));
          return Result<Unit, E>(Ok());
        },
        [&] { return !is_full() || is_disconnected(); });
    if (sent.is_none()) return Err(E(E::Kind::Timeout, ::std::move(msg)));
    return ::std::move(*sent);
  }

  Result<T, TryRecvError> try_recv() {
    Token token;
    if (!start_recv(token)) return Err(TryRecvError::Empty);
    Option<T> msg = read(token);
    if (msg.is_none()) return Err(TryRecvError::Disconnected);
    return Ok(::std::move(*msg));
  }

  Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) {
    return blocking::recv(*this, receivers_, deadline);
  }

  // Marks the channel disconnected and wakes every blocked thread; true the first time.
  bool disconnect() {
    const usize tail = tail_.fetch_or(mark_bit_, Ordering::SeqCst);
    if ((tail & mark_bit_) != 0) return false;
    senders_.disconnect();
    receivers_.disconnect();
    return true;
  }

  // The receiver went: disconnects, and drops the values still queued now rather than when the
  // last sender goes.
  bool disconnect_receivers() {
    const bool first = disconnect();
    Token token;
    while (start_recv(token)) {
      if (token.slot == nullptr) break;  // empty, and no sender can add any more
      (void)read(token);
    }
    return first;
  }

  bool is_disconnected() const { return (tail_.load(Ordering::SeqCst) & mark_bit_) != 0; }
  bool is_empty() const {
    const usize head = head_.load(Ordering::SeqCst);
    const usize tail = tail_.load(Ordering::SeqCst);
    return (tail & ~mark_bit_) == head;
  }
  bool is_full() const {
    const usize tail = tail_.load(Ordering::SeqCst);
    const usize head = head_.load(Ordering::SeqCst);
    return head + one_lap_ == (tail & ~mark_bit_);
  }
  usize capacity() const { return cap_; }

 private:
  static usize next_power_of_two(usize n) {
    usize p = 1;
    while (p < n) p <<= 1;
    return p;
  }
  core::alloc::Layout layout() const {
    return core::alloc::Layout::from_size_align_unchecked(sizeof(Slot) * cap_, alignof(Slot));
  }

  alignas(128) Atomic<usize> head_{0};
  alignas(128) Atomic<usize> tail_{0};
  alignas(128) Slot* buffer_;
  usize cap_;
  usize mark_bit_;
  usize one_lap_;
  waker::SyncWaker senders_;
  waker::SyncWaker receivers_;
};

}  // namespace vela::std::sync::mpsc::array
