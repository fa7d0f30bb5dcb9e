// The per-thread storage behind a thread-local value.
//
// A value whose type needs dropping lives in lazy storage: a state byte (Initial, Alive,
// Destroyed) beside the value. The first access computes and stores the value and registers
// its destructor; the destructor marks the storage Destroyed before dropping the value, so an
// access during or after destruction fails instead of reviving it. A value that needs no drop
// lives in eager storage: no destructor, no Destroyed state, always accessible.
//
// Both are trivially destructible and constant-initialized (zero bytes), so declaring one
// `thread_local` costs nothing until first use and the compiler registers nothing of its own.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/cell/once_cell.h"
#include "vela/core/mem/move.h"
#include "vela/std/sys/thread_local/destructors.h"
#include "vela/types.h"

namespace vela::std::sys::thread_local_ {

// Runs `drop(value)` at thread exit; a panic escaping it is the fatal runtime error "thread
// local panicked on drop" (a destructor never unwinds into the C library).
void run_dtor_without_unwinding(void (*drop)(void*), void* value);

template <class T>
class LazyStorage {
 public:
  static constexpr u8 INITIAL = 0;
  static constexpr u8 ALIVE = 1;
  static constexpr u8 DESTROYED = 2;
  static constexpr u8 INITIALIZING = 3;  // only for values made in place

  constexpr LazyStorage() = default;
  LazyStorage(const LazyStorage&) = delete;
  LazyStorage& operator=(const LazyStorage&) = delete;

  // This thread's value, made by `init()` on first use; null once it was destroyed.
  template <class Init>
  T* get_or_init(Init&& init) {
    if (__builtin_expect(state_ == ALIVE, 1)) return value();
    return initialize(init);
  }

  u8 state() const { return state_; }

 private:
  T* value() { return ::std::launder(reinterpret_cast<T*>(bytes_)); }

  template <class Init>
  [[gnu::noinline]] T* initialize(Init& init) {
    if (state_ == DESTROYED) return nullptr;
    if constexpr (::std::is_move_constructible_v<T>) {
      // A panicking initializer leaves the storage Initial; the next access tries again.
      T fresh = init();
      if (state_ == ALIVE) {
        // The initializer itself reached this value: the later value wins, the earlier drops.
        value()->~T();
        ::new (static_cast<void*>(bytes_)) T(::std::move(fresh));
        return value();
      }
      ::new (static_cast<void*>(bytes_)) T(::std::move(fresh));
    } else {
      // A value that cannot move is made in place, so its initializer must not reach it.
      if (state_ == INITIALIZING) core::cell::detail::reentrant_init();
      state_ = INITIALIZING;
      struct Reset {
        u8* state;
        ~Reset() {
          if (*state == INITIALIZING) *state = INITIAL;
        }
      } reset{&state_};
      ::new (static_cast<void*>(bytes_)) T(init());
    }
    destructors::linux_like::register_(this, &destroy);
    state_ = ALIVE;
    return value();
  }

  static void destroy(void* p) {
    auto* self = static_cast<LazyStorage*>(p);
    self->state_ = DESTROYED;
    run_dtor_without_unwinding([](void* v) { static_cast<T*>(v)->~T(); }, self->value());
  }

  alignas(T) unsigned char bytes_[sizeof(T)]{};
  u8 state_ = INITIAL;
};

template <class T>
class EagerStorage {
  static_assert(::std::is_trivially_destructible_v<T>);

 public:
  constexpr EagerStorage() = default;
  EagerStorage(const EagerStorage&) = delete;
  EagerStorage& operator=(const EagerStorage&) = delete;

  template <class Init>
  T* get_or_init(Init&& init) {
    if (__builtin_expect(initialized_, 1)) return value();
    ::new (static_cast<void*>(bytes_)) T(init());
    initialized_ = true;
    return value();
  }

 private:
  T* value() { return ::std::launder(reinterpret_cast<T*>(bytes_)); }
  alignas(T) unsigned char bytes_[sizeof(T)]{};
  bool initialized_ = false;
};

// The storage a value of type T needs.
template <class T>
using Storage =
    ::std::conditional_t<::std::is_trivially_destructible_v<T>, EagerStorage<T>, LazyStorage<T>>;

}  // namespace vela::std::sys::thread_local_
