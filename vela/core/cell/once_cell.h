// OnceCell<T> and LazyCell<T, F>: single-threaded one-time cells.
//
// OnceCell is written at most once; an initializer that fills the cell itself (re-entrantly)
// panics with "reentrant init" rather than overwrite the value it would hand out. LazyCell
// runs its stored constructor on first access; a constructor that panicked leaves the cell
// poisoned, and later accesses panic with "LazyCell instance has previously been poisoned".
// Neither may be shared between threads.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"

namespace vela::core::cell {

namespace detail {
[[noreturn]] void reentrant_init();
[[noreturn]] void lazy_cell_poisoned();
}  // namespace detail

// The Debug form of every one-time cell: "Name(value)", or "Name(<uninit>)" while empty.
template <class T>
fmt::Result debug_cell(fmt::Formatter& f, Str name, const T* value) {
  auto d = f.debug_tuple(name);
  if (value != nullptr)
    d.field(*value);
  else
    d.field(fmt::DebugVerbatim{"<uninit>"});
  return d.finish();
}

template <class T>
class OnceCell {
 public:
  constexpr OnceCell() = default;
  OnceCell(const OnceCell&) = delete;
  OnceCell& operator=(const OnceCell&) = delete;

  [[nodiscard]] const T* get() const { return value_.as_ptr(); }
  [[nodiscard]] T* get_mut() { return value_.as_ptr(); }

  // Stores `v` if the cell is empty; otherwise gives it back.
  [[nodiscard]] result::Result<Unit, T> set(T v) const {
    if (value_.is_some()) return result::Err(::std::move(v));
    value_.emplace(::std::move(v));
    return result::Ok(Unit{});
  }

  template <class F>
  const T& get_or_init(F&& f) const {
    if (value_.is_some()) return *value_;
    T v = f();
    if (value_.is_some()) detail::reentrant_init();
    value_.emplace(::std::move(v));
    return *value_;
  }

  // As get_or_init with an initializer returning Result<T, E>; an error leaves the cell empty.
  template <class F>
  [[nodiscard]] auto get_or_try_init(F&& f) const {
    using R = ::std::invoke_result_t<F&>;
    using E = ::std::remove_cvref_t<decltype(::std::declval<R&>().error())>;
    using Out = result::Result<const T*, E>;
    if (value_.is_some()) return Out(result::Ok(value_.as_ptr()));
    R r = f();
    if (r.is_err()) return Out(result::Err(::std::move(r).error()));
    if (value_.is_some()) detail::reentrant_init();
    value_.emplace(::std::move(*r));
    return Out(result::Ok(value_.as_ptr()));
  }

  Option<T> take() { return value_.take(); }

 private:
  mutable Option<T> value_;
};

template <class T, class F = T (*)()>
class LazyCell {
 public:
  constexpr explicit LazyCell(F f) : state_(UNINIT), init_(::std::move(f)) {}
  LazyCell(const LazyCell&) = delete;
  LazyCell& operator=(const LazyCell&) = delete;
  ~LazyCell() {
    if (state_ == INIT)
      value_.~T();
    else if (state_ == UNINIT)
      init_.~F();
  }

  const T& force() const {
    if (__builtin_expect(state_ == INIT, 1)) return value_;
    return force_slow();
  }
  const T& operator*() const { return force(); }
  const T* operator->() const { return &force(); }
  const T* get() const { return state_ == INIT ? &value_ : nullptr; }

 private:
  static constexpr u8 UNINIT = 0, INIT = 1, POISONED = 2;

  const T& force_slow() const {
    if (state_ == POISONED) detail::lazy_cell_poisoned();
    // Poisoned while the constructor runs: a panic leaves it so, and re-entry sees it.
    F f = ::std::move(init_);
    init_.~F();
    state_ = POISONED;
    ::new (static_cast<void*>(&value_)) T(f());
    state_ = INIT;
    return value_;
  }

  mutable u8 state_;
  union {
    mutable F init_;
    mutable T value_;
  };
};

}  // namespace vela::core::cell

namespace vela::core::fmt {
// OnceCell(5) or OnceCell(<uninit>); LazyCell likewise.
template <class T>
struct Debug<cell::OnceCell<T>> {
  static Result fmt(const cell::OnceCell<T>& c, Formatter& f) {
    return cell::debug_cell(f, "OnceCell", c.get());
  }
};
template <class T, class F>
struct Debug<cell::LazyCell<T, F>> {
  static Result fmt(const cell::LazyCell<T, F>& c, Formatter& f) {
    return cell::debug_cell(f, "LazyCell", c.get());
  }
};
}  // namespace vela::core::fmt
