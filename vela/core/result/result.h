// Result<T, E>: the success value of an operation or its error.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/panic/location.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::fmt {
class DynDebug;
}

namespace vela::core::result {

// The panic of unwrap and expect on an Err value (vela/core/panicking/unwrap_failed.h):
// "{message}: {error:?}". Calling them needs the error type's Debug form, so callers include
// vela/core/fmt/formatter.h.
inline constexpr Str UNWRAP_MESSAGE = "called `Result::unwrap()` on an `Err` value";
[[noreturn]] void unwrap_failed(Str message, const fmt::DynDebug& error,
                                const panic::location::Location& loc);

// Carriers made by Ok(...) and Err(...); each converts into any Result with a matching side.
template <class T>
struct OkValue {
  T value;
};
template <class E>
struct ErrValue {
  E error;
};

// Must be used: dropping a Result drops the error it may hold unseen.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U>
  constexpr Result(OkValue<U>&& ok) : ok_(true) {
    ::new (&value_) T(::std::forward<U>(ok.value));
  }
  template <class U>
  constexpr Result(ErrValue<U>&& err) : ok_(false) {
    ::new (&error_) E(::std::forward<U>(err.error));
  }
  static constexpr Result ok(T v) { return Result(OkValue<T>{::std::move(v)}); }
  static constexpr Result err(E e) { return Result(ErrValue<E>{::std::move(e)}); }

  constexpr Result(const Result& o) requires(
      ::std::is_copy_constructible_v<T>&& ::std::is_copy_constructible_v<E>)
      : ok_(o.ok_) {
    if (ok_)
      ::new (&value_) T(o.value_);
    else
      ::new (&error_) E(o.error_);
  }
  constexpr Result(Result&& o) noexcept(
      ::std::is_nothrow_move_constructible_v<T>&& ::std::is_nothrow_move_constructible_v<E>)
      : ok_(o.ok_) {
    if (ok_)
      ::new (&value_) T(::std::move(o.value_));
    else
      ::new (&error_) E(::std::move(o.error_));
  }
  constexpr Result& operator=(Result&& o) {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      if (ok_)
        ::new (&value_) T(::std::move(o.value_));
      else
        ::new (&error_) E(::std::move(o.error_));
    }
    return *this;
  }
  constexpr Result& operator=(const Result& o) requires(
      ::std::is_copy_constructible_v<T>&& ::std::is_copy_constructible_v<E>) {
    if (this != &o) {
      destroy();
      ok_ = o.ok_;
      if (ok_)
        ::new (&value_) T(o.value_);
      else
        ::new (&error_) E(o.error_);
    }
    return *this;
  }
  constexpr ~Result() noexcept(
      ::std::is_nothrow_destructible_v<T>&& ::std::is_nothrow_destructible_v<E>) {
    destroy();
  }

  constexpr bool is_ok() const { return ok_; }
  constexpr bool is_err() const { return !ok_; }

  // The success value; the caller has checked is_ok().
  constexpr T& value() & { return value_; }
  constexpr const T& value() const& { return value_; }
  constexpr T&& value() && { return ::std::move(value_); }
  constexpr T& operator*() & { return value_; }
  constexpr const T& operator*() const& { return value_; }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }
  // The success value; an Err panics with "called `Result::unwrap()` on an `Err` value: " and
  // the error's Debug form.
  constexpr T& unwrap(
      const panic::location::Location& loc = panic::location::Location::caller()) & {
    if (!ok_) unwrap_failed(UNWRAP_MESSAGE, fmt::DynDebug(error_), loc);
    return value_;
  }
  constexpr T unwrap(
      const panic::location::Location& loc = panic::location::Location::caller()) && {
    if (!ok_) unwrap_failed(UNWRAP_MESSAGE, fmt::DynDebug(error_), loc);
    return ::std::move(value_);
  }
  // The success value; an Err panics with "{message}: {error:?}".
  constexpr T& expect(
      Str message, const panic::location::Location& loc = panic::location::Location::caller()) & {
    if (!ok_) unwrap_failed(message, fmt::DynDebug(error_), loc);
    return value_;
  }
  constexpr T expect(
      Str message, const panic::location::Location& loc = panic::location::Location::caller()) && {
    if (!ok_) unwrap_failed(message, fmt::DynDebug(error_), loc);
    return ::std::move(value_);
  }

  // The error; the caller has checked is_err().
  constexpr E& error() & { return error_; }
  constexpr const E& error() const& { return error_; }
  constexpr E&& error() && { return ::std::move(error_); }

  friend constexpr bool operator==(const Result& a, const Result& b) {
    if (a.ok_ != b.ok_) return false;
    return a.ok_ ? a.value_ == b.value_ : a.error_ == b.error_;
  }

 private:
  constexpr void destroy() {
    if (ok_)
      value_.~T();
    else
      error_.~E();
  }

  union {
    T value_;
    E error_;
  };
  bool ok_;
};

template <class T>
constexpr OkValue<::std::decay_t<T>> Ok(T&& v) {
  return {::std::forward<T>(v)};
}
constexpr OkValue<Unit> Ok() {
  return {Unit{}};
}
template <class E>
constexpr ErrValue<::std::decay_t<E>> Err(E&& e) {
  return {::std::forward<E>(e)};
}

}  // namespace vela::core::result

namespace vela {
using core::result::Err;
using core::result::Ok;
using core::result::Result;
}  // namespace vela
