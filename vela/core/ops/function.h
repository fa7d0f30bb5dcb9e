// The callable-object form: a data pointer plus a table of drop, size, alignment,
// call-by-value, call-by-mutable-reference and call-by-shared-reference, in that order. A
// program's entry function reaches the runtime in this form; closures handed to threads and
// hooks use it too. The owned forms, BoxFn and BoxFnOnce, are in vela/alloc/boxed/box_fn.h.
#pragma once

#include <new>
#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/types.h"

namespace vela::core::ops::function {

template <class Sig>
struct FnVTable;

template <class R, class... A>
struct FnVTable<R(A...)> {
  void (*drop)(void* data);
  usize size;
  usize align;
  // Consumes the value: runs it and drops it, but does not free the storage.
  R (*call_once)(void* data, A... args);
  R (*call_mut)(void* data, A... args);
  R (*call)(const void* data, A... args);
};

template <class Sig, class F>
struct FnVTableFor;

template <class R, class... A, class F>
struct FnVTableFor<R(A...), F> {
  static void drop(void* d) { static_cast<F*>(d)->~F(); }
  static R call_once(void* d, A... args) {
    F& f = *static_cast<F*>(d);
    struct Drop {
      F& f;
      ~Drop() noexcept(false) { f.~F(); }
    } dropper{f};
    return static_cast<F&&>(f)(static_cast<A&&>(args)...);
  }
  static R call_mut(void* d, A... args) { return (*static_cast<F*>(d))(static_cast<A&&>(args)...); }
  static R call(const void* d, A... args) {
    if constexpr (::std::is_invocable_r_v<R, const F&, A...>)
      return (*static_cast<const F*>(d))(static_cast<A&&>(args)...);
    else
      return (*const_cast<F*>(static_cast<const F*>(d)))(static_cast<A&&>(args)...);
  }
  static constexpr FnVTable<R(A...)> value{&drop,      sizeof(F), alignof(F),
                                           &call_once, &call_mut, &call};
};

// A borrowed callable: what the runtime entry receives.
template <class Sig>
struct FnRef;

template <class R, class... A>
struct FnRef<R(A...)> {
  const void* data;
  const FnVTable<R(A...)>* vtable;

  template <class F>
  static FnRef of(const F& f) {
    return FnRef{&f, &FnVTableFor<R(A...), F>::value};
  }
  R operator()(A... args) const { return vtable->call(data, static_cast<A&&>(args)...); }
};

}  // namespace vela::core::ops::function

namespace vela {
using core::ops::function::FnRef;
using core::ops::function::FnVTable;
}  // namespace vela
