// The owned callables: a callable moved to the heap with its table (vela/core/ops/function.h).
// The panic hook is a BoxFn; closures that run once (a thread's main closure, an exit handler)
// are BoxFnOnce.
#pragma once

#include <type_traits>

#include "vela/alloc/boxed/dyn_box.h"
#include "vela/core/mem/move.h"
#include "vela/core/ops/function.h"

namespace vela::alloc::boxed {

// An owned callable on the heap: data pointer plus table. It may be empty (no data), and it
// is called through the call-by-shared-reference entry.
template <class Sig>
class BoxFn;

template <class R, class... A>
class BoxFn<R(A...)> : public DynBox<core::ops::function::FnVTable<R(A...)>> {
  using Base = DynBox<core::ops::function::FnVTable<R(A...)>>;

 public:
  using VTable = core::ops::function::FnVTable<R(A...)>;

  constexpr BoxFn() = default;
  template <class F>
  static BoxFn make(F&& f) {
    using D = ::std::decay_t<F>;
    return BoxFn(Base::template emplace<D>(&core::ops::function::FnVTableFor<R(A...), D>::value,
                                           ::std::forward<F>(f)));
  }
  // Takes ownership of parts from into_raw (or an equivalent allocation).
  static BoxFn from_raw(void* data, const VTable* vtable) {
    return BoxFn(Base::from_raw(data, vtable));
  }

  explicit operator bool() const { return !this->is_empty(); }
  R operator()(A... args) const {
    return this->vtable()->call(this->data(), static_cast<A&&>(args)...);
  }
  // Runs the callable once, consuming it.
  R call_once(A... args) && {
    const VTable* vt = this->vtable();
    void* d = this->into_raw();
    typename Base::Free free_on_exit{d, vt};
    return vt->call_once(d, static_cast<A&&>(args)...);
  }

 protected:
  explicit BoxFn(Base&& b) : Base(::std::move(b)) {}
};

// An owned callable that runs at most once (a thread's main closure, an exit handler).
template <class Sig>
class BoxFnOnce : public BoxFn<Sig> {
 public:
  template <class F>
  static BoxFnOnce make(F&& f) {
    return BoxFnOnce(BoxFn<Sig>::make(::std::forward<F>(f)));
  }

 private:
  explicit BoxFnOnce(BoxFn<Sig>&& f) : BoxFn<Sig>(::std::move(f)) {}
  using BoxFn<Sig>::operator();  // called only through call_once
};

}  // namespace vela::alloc::boxed

namespace vela {
using alloc::boxed::BoxFn;
using alloc::boxed::BoxFnOnce;
}  // namespace vela
