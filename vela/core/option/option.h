// Option<T>: a value that may be absent.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/panic/location.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::option {

// The panics of unwrap and expect (vela/core/panicking/unwrap_failed.h).
[[noreturn]] void unwrap_failed(const panic::location::Location& loc);
[[noreturn]] void expect_failed(Str message, const panic::location::Location& loc);

// The absent value, convertible to every Option<T>.
struct NoneType {
  // Without a default constructor, `{}` does not convert to NoneType, so empty braces cannot
  // select the overloads that take one.
  explicit constexpr NoneType(int) {}
};
inline constexpr NoneType None{0};

// The value is stored inline, and `has_` tells whether `value_` is alive. Every member that
// creates or destroys the value must keep the two in step, or a destructor is skipped or runs on
// raw storage.
template <class T>
class Option {
  static_assert(!::std::is_reference_v<T>, "use Option<T*> for an optional reference");

 public:
  using value_type = T;

  constexpr Option() : has_(false) {}
  constexpr Option(NoneType) : has_(false) {}
  constexpr Option(const T& v) requires ::std::is_copy_constructible_v<T> : has_(true) {
    ::new (&value_) T(v);
  }
  // Setting `has_` first is harmless if T's constructor throws: the Option itself was never
  // completed, so its destructor does not run.
  constexpr Option(T&& v) : has_(true) { ::new (&value_) T(::std::move(v)); }

  constexpr Option(const Option& o) requires ::std::is_copy_constructible_v<T> : has_(o.has_) {
    if (has_) ::new (&value_) T(o.value_);
  }
  // The source keeps `has_` set and holds a moved-from value. Use take() when the source must end
  // up empty.
  constexpr Option(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T>) : has_(o.has_) {
    if (has_) ::new (&value_) T(::std::move(o.value_));
  }
  constexpr Option& operator=(const Option& o) requires ::std::is_copy_constructible_v<T> {
    if (this != &o) {
      // The old value is destroyed before the new one is built, so self-assignment has to be
      // excluded above. If the copy throws, the option is left empty.
      reset();
      if (o.has_) emplace(o.value_);
    }
    return *this;
  }
  constexpr Option& operator=(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T>) {
    if (this != &o) {
      reset();
      if (o.has_) emplace(::std::move(o.value_));
    }
    return *this;
  }
  constexpr ~Option() noexcept(::std::is_nothrow_destructible_v<T>) { reset(); }

  constexpr bool is_some() const { return has_; }
  constexpr bool is_none() const { return !has_; }

  // Access to the held value; the caller has checked is_some().
  constexpr T& operator*() & { return value_; }
  constexpr const T& operator*() const& { return value_; }
  constexpr T&& operator*() && { return ::std::move(value_); }
  constexpr T* operator->() { return &value_; }
  constexpr const T* operator->() const { return &value_; }

  // The held value, or `fallback` when absent.
  constexpr T unwrap_or(T fallback) const& requires ::std::is_copy_constructible_v<T> {
    return has_ ? value_ : fallback;
  }
  // On a temporary the value is moved out, which lets move-only types use a fallback.
  constexpr T unwrap_or(T fallback) && {
    return has_ ? ::std::move(value_) : ::std::move(fallback);
  }

  // The held value; panics with "called `Option::unwrap()` on a `None` value" when absent.
  constexpr T& unwrap(
      const panic::location::Location& loc = panic::location::Location::caller()) & {
    // unwrap_failed does not return, so the line below it runs only with a live value. `loc` is a
    // default argument and is thus evaluated at the call, not in here.
    if (!has_) unwrap_failed(loc);
    return value_;
  }
  constexpr const T& unwrap(
      const panic::location::Location& loc = panic::location::Location::caller()) const& {
    if (!has_) unwrap_failed(loc);
    return value_;
  }
  // Returns by value, because a reference into a temporary option would dangle after the full
  // expression.
  constexpr T unwrap(
      const panic::location::Location& loc = panic::location::Location::caller()) && {
    if (!has_) unwrap_failed(loc);
    return ::std::move(value_);
  }
  // The held value; panics with `message` when absent.
  constexpr T& expect(
      Str message, const panic::location::Location& loc = panic::location::Location::caller()) & {
    if (!has_) expect_failed(message, loc);
    return value_;
  }
  constexpr const T& expect(Str message, const panic::location::Location& loc =
                                             panic::location::Location::caller()) const& {
    if (!has_) expect_failed(message, loc);
    return value_;
  }
  constexpr T expect(
      Str message, const panic::location::Location& loc = panic::location::Location::caller()) && {
    if (!has_) expect_failed(message, loc);
    return ::std::move(value_);
  }

  // A pointer to the held value, or null.
  constexpr T* as_ptr() { return has_ ? &value_ : nullptr; }
  constexpr const T* as_ptr() const { return has_ ? &value_ : nullptr; }

  // Moves the value out, leaving the option empty.
  constexpr Option take() {
    // Moving alone would leave a moved-from value behind, and reset() destroys it. Taking from an
    // empty option gives an empty one.
    Option out(::std::move(*this));
    reset();
    return out;
  }
  template <class... A>
  constexpr T& emplace(A&&... args) {
    // The arguments must not refer to the held value, which is destroyed before they are used.
    reset();
    ::new (&value_) T(::std::forward<A>(args)...);
    // Set only after construction has succeeded, so a throwing constructor leaves the option empty
    // instead of marking raw storage as alive.
    has_ = true;
    return value_;
  }
  constexpr void reset() {
    if (has_) {
      // Cleared before the destructor runs, so a reset() reached from inside ~T finds the option
      // empty and does not destroy the value twice.
      has_ = false;
      value_.~T();
    }
  }

  friend constexpr bool operator==(const Option& a, const Option& b) {
    if (a.has_ != b.has_) return false;
    // The values are compared only when both are present; two empty options are equal.
    return !a.has_ || a.value_ == b.value_;
  }
  friend constexpr bool operator==(const Option& a, NoneType) { return !a.has_; }

 private:
  // A union member is neither constructed nor destroyed automatically, so an empty option needs no
  // T and T needs no default constructor.
  union {
    T value_;
  };
  bool has_;
};

template <class T>
constexpr Option<::std::decay_t<T>> Some(T&& v) {
  // Decay makes the option own a plain value: an lvalue is copied, an rvalue is moved, and a
  // string literal becomes a `const char*`.
  return Option<::std::decay_t<T>>(::std::forward<T>(v));
}

}  // namespace vela::core::option

namespace vela {
using core::option::None;
using core::option::Option;
using core::option::Some;
}  // namespace vela
