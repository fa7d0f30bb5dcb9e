// The unbounded channel: a lock-free queue of blocks of slots.
//
// Messages live in a linked list of blocks of BLOCK_CAP slots. The head and tail positions are
// indices that count slots in steps of 2 (the low bit is a flag) and laps of LAP; the index
// offset BLOCK_CAP inside a lap means "the next block is being installed". A sender reserves a
// slot by compare-and-swap on the tail index, writes its message and sets the slot's WRITE bit;
// the sender that takes a block's last slot installs the next block (allocated before the
// reservation). A receiver reserves a slot the same way on the head index, waits for WRITE, takes
// the message and sets READ. Blocks are freed by receivers: the one that read a block's last
// slot frees it once every other slot of it was read (a slot whose reader is late gets the
// DESTROY bit, and that reader then carries on freeing).
//
// The tail's flag bit marks the channel disconnected; the head's says that the head block is
// not the tail block, which spares receivers a look at the tail. Only receivers block, when the
// queue is empty; senders never wait.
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

namespace vela::std::sync::mpsc::list {

using backoff::Backoff;
using core::result::Result;

template <class T>
class Channel {
  static constexpr usize WRITE = 1;
  static constexpr usize READ = 2;
  static constexpr usize DESTROY = 4;
  static constexpr usize LAP = 32;
  static constexpr usize BLOCK_CAP = LAP - 1;
  static constexpr usize SHIFT = 1;
  static constexpr usize MARK_BIT = 1;

  struct Slot {
    alignas(T) unsigned char msg[sizeof(T)];
    Atomic<usize> state;
    T* value() { return ::std::launder(reinterpret_cast<T*>(msg)); }
    void wait_write() const {
      Backoff backoff;
      while ((state.load(Ordering::Acquire) & WRITE) == 0) backoff.snooze();
    }
  };

  struct Block {
    Atomic<Block*> next;
    Slot slots[BLOCK_CAP];

    static Block* make() {
      // Zeroed memory is the initial state: no next block, every slot empty.
      return static_cast<Block*>(::vela::alloc::alloc::alloc_zeroed_or_fail(layout()));
    }
    static void free(Block* b) { ::vela::alloc::alloc::dealloc(b, layout()); }
    static core::alloc::Layout layout() { return core::alloc::Layout::of<Block>(); }

    Block* wait_next() const {
      Backoff backoff;
      for (;;) {
        Block* n = next.load(Ordering::Acquire);
        if (n != nullptr) return n;
        backoff.snooze();
      }
    }
    // Frees the block once slots [start, BLOCK_CAP - 1) were read; a slot still being read
    // gets DESTROY, and its reader continues from there.
    static void destroy(Block* b, usize start) {
      for (usize i = start; i + 1 < BLOCK_CAP; ++i) {
        Slot& slot = b->slots[i];
        if ((slot.state.load(Ordering::Acquire) & READ) == 0 &&
            (slot.state.fetch_or(DESTROY, Ordering::AcqRel) & READ) == 0)
          return;
      }
      free(b);
    }
  };

  struct alignas(128) Position {
    Atomic<usize> index{0};
    Atomic<Block*> block{nullptr};
  };

 public:
  using Value = T;

  // A reserved slot: its block (null: the channel is disconnected) and offset.
  struct Token {
    Block* block = nullptr;
    usize offset = 0;
  };

  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Drops the messages still queued and frees the blocks. Runs when both sides are gone.
  ~Channel() noexcept(::std::is_nothrow_destructible_v<T>) {
    usize head = head_.index.load(Ordering::Relaxed) & ~MARK_BIT;
    const usize tail = tail_.index.load(Ordering::Relaxed) & ~MARK_BIT;
    Block* block = head_.block.load(Ordering::Relaxed);
    struct FreeRest {
      Block** block;
      ~FreeRest() {
        // Frees what is left even if a message's destructor unwinds (its messages leak).
        while (*block != nullptr) {
          Block* next = (*block)->next.load(Ordering::Relaxed);
          Block::free(*block);
          *block = next;
        }
      }
    } free_rest{&block};
    while (head != tail) {
      const usize offset = (head >> SHIFT) % LAP;
      if (offset < BLOCK_CAP) {
        Slot& slot = block->slots[offset];
        T* value = slot.value();
        value->~T();
      } else {
        Block* next = block->next.load(Ordering::Relaxed);
        Block::free(block);
        block = next;
      }
      head += 1 << SHIFT;
    }
  }

  // Reserves a slot for a message (always succeeds for an unbounded queue; a disconnected
  // channel leaves the token's block null).
  void start_send(Token& token) {
    Backoff backoff;
    usize tail = tail_.index.load(Ordering::Acquire);
    Block* block = tail_.block.load(Ordering::Acquire);
    Block* next_block = nullptr;
    struct FreeUnused {
      Block*& b;
      ~FreeUnused() {
        if (b != nullptr) Block::free(b);
      }
    } free_unused{next_block};
    for (;;) {
      if ((tail & MARK_BIT) != 0) {
        token.block = nullptr;
        return;
      }
      const usize offset = (tail >> SHIFT) % LAP;
      if (offset == BLOCK_CAP) {
        // Another sender is installing the next block.
        backoff.snooze();
        tail = tail_.index.load(Ordering::Acquire);
        block = tail_.block.load(Ordering::Acquire);
        continue;
      }
      // The sender of the block's last slot brings the next block; allocate it before taking
      // the slot, so the others wait as briefly as possible.
      if (offset + 1 == BLOCK_CAP && next_block == nullptr) next_block = Block::make();
      if (block == nullptr) {
        // The first message of the channel installs the first block.
        Block* first = Block::make();
        Block* expected = nullptr;
        if (tail_.block.compare_exchange_strong(expected, first, Ordering::Release,
                                                Ordering::Relaxed)) {
          head_.block.store(first, Ordering::Release);
          block = first;
        } else {
          Block::free(first);
          tail = tail_.index.load(Ordering::Acquire);
          block = tail_.block.load(Ordering::Acquire);
          continue;
        }
      }
      const usize new_tail = tail + (1 << SHIFT);
      if (tail_.index.compare_exchange_weak(tail, new_tail, Ordering::SeqCst, Ordering::Acquire)) {
        if (offset + 1 == BLOCK_CAP) {
          Block* next = next_block;
          next_block = nullptr;
          const usize next_index = new_tail + (1 << SHIFT);
          tail_.block.store(next, Ordering::Release);
          tail_.index.store(next_index, Ordering::Release);
          block->next.store(next, Ordering::Release);
        }
        token.block = block;
        token.offset = offset;
        return;
      }
      block = tail_.block.load(Ordering::Acquire);
      backoff.spin();
    }
  }

  // Writes the message into the reserved slot and wakes a blocked receiver; gives the
  // message back when the channel is disconnected.
  Result<Unit, T> write(Token& token, T&& msg) {
    if (token.block == nullptr) return Err(::std::move(msg));
    Slot& slot = token.block->slots[token.offset];
    ::new (static_cast<void*>(slot.msg)) T(::std::move(msg));
    slot.state.fetch_or(WRITE, Ordering::SeqCst);
    receivers_.notify();
    return Ok();
  }

  // Reserves the next message's slot. False when the queue is empty; true with a null block
  // when it is empty and disconnected.
  bool start_recv(Token& token) {
    Backoff backoff;
    usize head = head_.index.load(Ordering::Acquire);
    Block* block = head_.block.load(Ordering::Acquire);
    for (;;) {
      const usize offset = (head >> SHIFT) % LAP;
      if (offset == BLOCK_CAP) {
        backoff.snooze();
        head = head_.index.load(Ordering::Acquire);
        block = head_.block.load(Ordering::Acquire);
        continue;
      }
      usize new_head = head + (1 << SHIFT);
      if ((new_head & MARK_BIT) == 0) {
        core::sync::atomic::fence(Ordering::SeqCst);
        const usize tail = tail_.index.load(Ordering::Relaxed);
        if ((head >> SHIFT) == (tail >> SHIFT)) {
          if ((tail & MARK_BIT) != 0) {
            token.block = nullptr;
            return true;
          }
          return false;
        }
        // Head and tail in different blocks: later receivers need not look at the tail.
        if ((head >> SHIFT) / LAP != (tail >> SHIFT) / LAP) new_head |= MARK_BIT;
      }
      if (block == nullptr) {
        // The first message is installing the first block.
        backoff.snooze();
        head = head_.index.load(Ordering::Acquire);
        block = head_.block.load(Ordering::Acquire);
        continue;
      }
      if (head_.index.compare_exchange_weak(head, new_head, Ordering::SeqCst, Ordering::Acquire)) {
        if (offset + 1 == BLOCK_CAP) {
          Block* next = block->wait_next();
          usize next_index = (new_head & ~MARK_BIT) + (1 << SHIFT);
          if (next->next.load(Ordering::Relaxed) != nullptr) next_index |= MARK_BIT;
          head_.block.store(next, Ordering::Release);
          head_.index.store(next_index, Ordering::Release);
        }
        token.block = block;
        token.offset = offset;
        return true;
      }
      block = head_.block.load(Ordering::Acquire);
      backoff.spin();
    }
  }

  // Takes the message out of the reserved slot; nothing when the channel is disconnected.
  Option<T> read(Token& token) {
    Block* block = token.block;
    if (block == nullptr) return None;
    Slot& slot = block->slots[token.offset];
    slot.wait_write();
    T* value = slot.value();
    Option<T> msg(::std::move(*value));
    value->~T();
    if (token.offset + 1 == BLOCK_CAP) {
      Block::destroy(block, 0);
    } else if ((slot.state.fetch_or(READ, Ordering::AcqRel) & DESTROY) != 0) {
      Block::destroy(block, token.offset + 1);
    }
    return msg;
  }

  // Never blocks: the queue has no bound.
  Result<Unit, T> send(T msg) {
    Token token;
    start_send(token);
    return write(token, ::std::move(msg));
  }

  Result<T, TryRecvError> try_recv() {
    Token token;
    if (!start_recv(token)) return Err(TryRecvError::Empty);
    Option<T> msg = read(token);
    if (msg.is_none()) return Err(TryRecvError::Disconnected);
    return Ok(::std::move(*msg));
  }

  // Waits for a message until `deadline` (none: without limit).
  Result<T, RecvTimeoutError> recv(Option<time::Instant> deadline) {
    return blocking::recv(*this, receivers_, deadline);
  }

  // The last sender went: receivers see the end once the queue is drained.
  bool disconnect_senders() {
    const usize tail = tail_.index.fetch_or(MARK_BIT, Ordering::SeqCst);
    if ((tail & MARK_BIT) != 0) return false;
    receivers_.disconnect();
    return true;
  }

  // The receiver went: senders fail from now on, and the queued messages are dropped now.
  bool disconnect_receivers() {
    const usize tail = tail_.index.fetch_or(MARK_BIT, Ordering::SeqCst);
    if ((tail & MARK_BIT) != 0) return false;
    discard_all_messages();
    return true;
  }

  bool is_disconnected() const { return (tail_.index.load(Ordering::SeqCst) & MARK_BIT) != 0; }
  bool is_empty() const {
    const usize head = head_.index.load(Ordering::SeqCst);
    const usize tail = tail_.index.load(Ordering::SeqCst);
    return (head >> SHIFT) == (tail >> SHIFT);
  }

 private:
  // After the tail was marked: waits for senders that reserved slots, drops every message and
  // frees every block but leaves the channel usable for the final drop.
  void discard_all_messages() {
    Backoff backoff;
    usize tail;
    for (;;) {
      tail = tail_.index.load(Ordering::Acquire);
      // A block being installed would leave the tail without its block.
      if (((tail >> SHIFT) % LAP) != BLOCK_CAP) break;
      backoff.snooze();
    }
    usize head = head_.index.load(Ordering::Acquire);
    Block* block = head_.block.exchange(nullptr, Ordering::AcqRel);
    // A first message may still be installing the first block.
    if ((head >> SHIFT) != (tail >> SHIFT)) {
      while (block == nullptr) {
        backoff.snooze();
        block = head_.block.exchange(nullptr, Ordering::AcqRel);
      }
    }
    while ((head >> SHIFT) != (tail >> SHIFT)) {
      const usize offset = (head >> SHIFT) % LAP;
      if (offset < BLOCK_CAP) {
        Slot& slot = block->slots[offset];
        slot.wait_write();
        slot.value()->~T();
      } else {
        Block* next = block->wait_next();
        Block::free(block);
        block = next;
      }
      head += 1 << SHIFT;
    }
    if (block != nullptr) Block::free(block);
    head &= ~MARK_BIT;
    head_.index.store(head, Ordering::Release);
  }

  Position head_;
  Position tail_;
  waker::SyncWaker receivers_;
};

}  // namespace vela::std::sync::mpsc::list
