// LocalKey: a thread-local value managed by the library, and the C++ front end to declare one.
//
//   VELA_THREAD_LOCAL(Vec<int>, SEEN);               // starts as Vec<int>()
//   VELA_THREAD_LOCAL(u32, DEPTH, 7);                // starts as u32(7)
//   SEEN.with([](Vec<int>& v) { v.push(1); });
//
// Each thread has its own value, made on the thread's first access. A value whose type needs
// dropping is dropped when its thread exits (before the thread's own handle is released); an
// access during or after that fails: `with` panics, `try_with` returns AccessError. A value of
// a type that needs no drop is never destroyed and every access succeeds.
#pragma once

#include <type_traits>

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/core/panic/location.h"
#include "vela/core/result/result.h"
#include "vela/std/sys/thread_local/storage.h"
#include "vela/types.h"

namespace vela::std::thread::local {

using core::panic::location::Location;

// The error of an access to a destroyed thread-local value: Display "already destroyed",
// Debug "AccessError".
struct AccessError {
  friend constexpr bool operator==(AccessError, AccessError) = default;
};

// "cannot access a Thread Local Storage value during or after destruction: AccessError"
[[noreturn]] void panic_access_error(const Location& loc = Location::caller());

template <class T>
class LocalKey {
 public:
  // The calling thread's value, made on first use; null once destroyed.
  using Accessor = T* (*)();

  constexpr explicit LocalKey(Accessor inner) : inner_(inner) {}
  LocalKey(const LocalKey&) = delete;
  LocalKey& operator=(const LocalKey&) = delete;

  // Runs `f` with this thread's value and returns its result. Panics if the value was already
  // destroyed (the thread is exiting). (No caller location: building one would cost stores on
  // every access.)
  template <class F>
  decltype(auto) with(F&& f) const {
    T* value = inner_();
    // A value that needs no drop is never destroyed, so its access cannot fail.
    if constexpr (!::std::is_trivially_destructible_v<T>) {
      if (__builtin_expect(value == nullptr, 0)) panic_access_error();
    }
    return ::std::forward<F>(f)(*value);
  }

  // As `with`, but a destroyed value is reported as AccessError.
  template <class F>
  [[nodiscard]] auto try_with(F&& f) const {
    using R = ::std::invoke_result_t<F, T&>;
    using Out = ::std::conditional_t<::std::is_void_v<R>, Unit, R>;
    using Result = core::result::Result<Out, AccessError>;
    T* value = inner_();
    if (__builtin_expect(value == nullptr, 0)) return Result(core::result::Err(AccessError{}));
    if constexpr (::std::is_void_v<R>) {
      ::std::forward<F>(f)(*value);
      return Result(core::result::Ok(Unit{}));
    } else {
      return Result(core::result::Ok(::std::forward<F>(f)(*value)));
    }
  }

 private:
  Accessor inner_;
};

}  // namespace vela::std::thread::local

namespace vela::std::thread {
using local::AccessError;
using local::LocalKey;
}  // namespace vela::std::thread

namespace vela::core::fmt {
template <>
struct Display<std::thread::local::AccessError> {
  static Result fmt(const std::thread::local::AccessError&, Formatter& f);
};
template <>
struct Debug<std::thread::local::AccessError> {
  static Result fmt(const std::thread::local::AccessError&, Formatter& f);
};
}  // namespace vela::core::fmt

// Declares `name`, a LocalKey<Type> whose per-thread value starts as Type(args...). Write it
// at namespace scope, in one source file or in a header (the key is an inline variable, so
// every file that includes the header names the same per-thread value).
#define VELA_THREAD_LOCAL(Type, name, ...)                                             \
  inline constexpr ::vela::std::thread::local::LocalKey<Type> name {                   \
    []() -> Type* {                                                                    \
      static thread_local constinit ::vela::std::sys::thread_local_::Storage<Type> s_; \
      return s_.get_or_init([]() -> Type { return Type(__VA_ARGS__); });               \
    }                                                                                  \
  }
