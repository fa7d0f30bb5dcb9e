// LazyLock<T, F>: a value made by its stored constructor on first access, from any thread.
//
// The constructor runs once; concurrent first accesses wait for it. If it panics the lock is
// poisoned for good (the constructor was consumed): every later access panics with
// "LazyLock instance has previously been poisoned". Access after initialization is one load
// compared with zero.
//
//   LazyLock<Vec<u8>> TABLE([] { return build_table(); });
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/cell/once_cell.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/std/sys/sync/once/futex.h"

namespace vela::std::sync::lazy_lock {

// "LazyLock instance has previously been poisoned"
[[noreturn]] void panic_poisoned();

namespace detail {
// The Once and either the constructor or the value. When neither needs a drop the lock is
// trivially destructible; otherwise it drops whichever it holds.
template <class T, class F,
          bool = ::std::is_trivially_destructible_v<T>&& ::std::is_trivially_destructible_v<F>>
struct Slot {
  constexpr explicit Slot(F f) : init_(::std::move(f)) {}
  sys::sync::once::futex::Once once_;
  union {
    mutable F init_;
    mutable T value_;
  };
};
template <class T, class F>
struct Slot<T, F, false> {
  constexpr explicit Slot(F f) : init_(::std::move(f)) {}
  ~Slot() {
    namespace raw = sys::sync::once::futex;
    u32 state = once_.state().load(Ordering::Relaxed) & raw::STATE_MASK;
    if (state == raw::COMPLETE)
      value_.~T();
    else if (state == raw::INCOMPLETE)
      init_.~F();
  }
  sys::sync::once::futex::Once once_;
  union {
    mutable F init_;
    mutable T value_;
  };
};
}  // namespace detail

template <class T, class F = T (*)()>
class LazyLock : private detail::Slot<T, F> {
  using OnceState = sys::sync::once::futex::OnceState;
  using detail::Slot<T, F>::once_;
  using detail::Slot<T, F>::init_;
  using detail::Slot<T, F>::value_;

 public:
  constexpr explicit LazyLock(F f) : detail::Slot<T, F>(::std::move(f)) {}
  LazyLock(const LazyLock&) = delete;
  LazyLock& operator=(const LazyLock&) = delete;

  // The value, made on first use.
  const T& force() const {
    if (__builtin_expect(once_.is_completed(), 1)) return value_;
    return force_slow();
  }
  const T& operator*() const { return force(); }
  const T* operator->() const { return &force(); }

  // The value if it was made already.
  const T* get() const { return once_.is_completed() ? &value_ : nullptr; }

 private:
  [[gnu::noinline]] const T& force_slow() const {
    once_.call_with(true, [this](OnceState& state) {
      if (state.is_poisoned()) panic_poisoned();
      // The constructor is consumed before it runs, so a panic in it leaves nothing to retry.
      F f = ::std::move(init_);
      init_.~F();
      ::new (static_cast<void*>(&value_)) T(f());
    });
    return value_;
  }
};

}  // namespace vela::std::sync::lazy_lock

namespace vela::std::sync {
using lazy_lock::LazyLock;
}

namespace vela::core::fmt {
// LazyLock(5), or LazyLock(<uninit>) before first use.
template <class T, class F>
struct Debug<std::sync::lazy_lock::LazyLock<T, F>> {
  static Result fmt(const std::sync::lazy_lock::LazyLock<T, F>& l, Formatter& f) {
    return cell::debug_cell(f, "LazyLock", l.get());
  }
};
}  // namespace vela::core::fmt
