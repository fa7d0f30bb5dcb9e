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
#include <utility>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/std/sys/sync/once/futex.h"

namespace vela::std::sync::lazy_lock {

// "LazyLock instance has previously been poisoned"
[[noreturn]] void panic_poisoned();

template <class T, class F = T (*)()>
class LazyLock {
  using RawOnce = sys::sync::once::futex::Once;
  using OnceState = sys::sync::once::futex::OnceState;

 public:
  constexpr explicit LazyLock(F f) : init_(::std::move(f)) {}
  LazyLock(const LazyLock&) = delete;
  LazyLock& operator=(const LazyLock&) = delete;
  ~LazyLock() requires(
      ::std::is_trivially_destructible_v<T>&& ::std::is_trivially_destructible_v<F>) = default;
  ~LazyLock() {
    u32 state = once_.state().load(Ordering::Relaxed) & sys::sync::once::futex::STATE_MASK;
    if (state == sys::sync::once::futex::COMPLETE)
      value_.~T();
    else if (state == sys::sync::once::futex::INCOMPLETE)
      init_.~F();
  }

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

  RawOnce once_;
  union {
    mutable F init_;
    mutable T value_;
  };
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
    auto d = f.debug_tuple("LazyLock");
    if (const T* v = l.get())
      d.field(*v);
    else
      d.field(DebugVerbatim{"<uninit>"});
    return d.finish();
  }
};
}  // namespace vela::core::fmt
