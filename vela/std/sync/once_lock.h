// OnceLock<T>: a value written once, by whichever thread gets there first, then shared.
//
// Built on Once with poisoning ignored: an initializer that panics (or, for
// `get_or_try_init`, fails) leaves the cell empty and a later access tries again. Reading an
// initialized cell is one load compared with zero.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/cell/once_cell.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/std/sys/sync/once/futex.h"

namespace vela::std::sync::once_lock {

namespace detail {
// The Once and the value's bytes. A value type that needs no drop leaves the cell trivially
// destructible (a process-wide static with nothing to run at exit); otherwise the cell drops a
// value that was stored.
template <class T, bool = ::std::is_trivially_destructible_v<T>>
struct Slot {
  sys::sync::once::futex::Once once_;
  alignas(T) mutable unsigned char bytes_[sizeof(T)]{};
};
template <class T>
struct Slot<T, false> : Slot<T, true> {
  constexpr Slot() = default;
  ~Slot() {
    if (this->once_.is_completed()) ::std::launder(reinterpret_cast<T*>(this->bytes_))->~T();
  }
};
}  // namespace detail

template <class T>
class OnceLock : private detail::Slot<T> {
  using RawOnce = sys::sync::once::futex::Once;
  using OnceState = sys::sync::once::futex::OnceState;
  using detail::Slot<T>::once_;
  using detail::Slot<T>::bytes_;

 public:
  constexpr OnceLock() = default;
  OnceLock(const OnceLock&) = delete;
  OnceLock& operator=(const OnceLock&) = delete;

  // The value, or null while the cell is empty.
  [[nodiscard]] const T* get() const { return once_.is_completed() ? value() : nullptr; }
  [[nodiscard]] T* get_mut() { return once_.is_completed() ? value() : nullptr; }

  // Stores `v` if the cell is empty; otherwise gives it back.
  [[nodiscard]] core::result::Result<Unit, T> set(T v) const {
    bool stored = false;
    once_.call_with(true, [&](OnceState&) {
      ::new (static_cast<void*>(bytes_)) T(::std::move(v));
      stored = true;
    });
    if (stored) return core::result::Ok(Unit{});
    return core::result::Err(::std::move(v));
  }

  // The value, made by `f()` if the cell is empty. Concurrent callers wait for the one
  // running; if `f` panics the cell stays empty.
  template <class F>
  const T& get_or_init(F&& f) const {
    if (__builtin_expect(once_.is_completed(), 1)) return *value();
    once_.call_with(true, [&](OnceState&) { ::new (static_cast<void*>(bytes_)) T(f()); });
    return *value();
  }

  // As get_or_init with an initializer returning Result<T, E>: an error is returned and leaves
  // the cell empty (retryable).
  template <class F>
  [[nodiscard]] auto get_or_try_init(F&& f) const {
    using R = ::std::invoke_result_t<F&>;
    using E = ::std::remove_cvref_t<decltype(::std::declval<R&>().error())>;
    using Out = core::result::Result<const T*, E>;
    if (__builtin_expect(once_.is_completed(), 1)) return Out(core::result::Ok(value()));
    Option<E> failed;
    once_.call_with(true, [&](OnceState& state) {
      R r = f();
      if (r.is_ok()) {
        ::new (static_cast<void*>(bytes_)) T(::std::move(*r));
      } else {
        failed = ::std::move(r).error();
        state.poison();
      }
    });
    if (failed.is_some()) return Out(core::result::Err(::std::move(*failed)));
    return Out(core::result::Ok(value()));
  }

  // Blocks until some thread has filled the cell.
  const T& wait() const {
    if (!once_.is_completed()) once_.wait(true);
    return *value();
  }

  // Empties the cell (exclusive access), returning the value if there was one.
  Option<T> take() {
    if (!once_.is_completed()) return None;
    Option<T> out(::std::move(*value()));
    value()->~T();
    once_.~RawOnce();
    ::new (&once_) RawOnce();
    return out;
  }

 private:
  T* value() const { return ::std::launder(reinterpret_cast<T*>(bytes_)); }
};

}  // namespace vela::std::sync::once_lock

namespace vela::std::sync {
using once_lock::OnceLock;
}

namespace vela::core::fmt {
// OnceLock(5), or OnceLock(<uninit>) while empty.
template <class T>
struct Debug<std::sync::once_lock::OnceLock<T>> {
  static Result fmt(const std::sync::once_lock::OnceLock<T>& c, Formatter& f) {
    return cell::debug_cell(f, "OnceLock", c.get());
  }
};
}  // namespace vela::core::fmt
