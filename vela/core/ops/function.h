// The callable-object form: a data pointer plus a table of drop, size, alignment,
// call-by-value, call-by-mutable-reference and call-by-shared-reference, in that order. A
// program's entry function reaches the runtime in this form; closures handed to threads and
// hooks use it too.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "vela/alloc/alloc/handle_alloc_error.h"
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

// An owned callable on the heap: data pointer plus table. It may be empty (no data), and it
// is called through the call-by-shared-reference entry.
template <class Sig>
class BoxFn;

template <class R, class... A>
class BoxFn<R(A...)> {
 public:
  using VTable = FnVTable<R(A...)>;

  constexpr BoxFn() = default;
  template <class F>
  static BoxFn make(F&& f) {
    using D = ::std::decay_t<F>;
    void* mem = ::vela::alloc::alloc::alloc_or_fail(core::alloc::Layout::of<D>());
    ::new (mem) D(::std::forward<F>(f));
    return BoxFn(mem, &FnVTableFor<R(A...), D>::value);
  }
  // Takes ownership of parts from into_raw (or an equivalent allocation).
  static BoxFn from_raw(void* data, const VTable* vtable) { return BoxFn(data, vtable); }

  BoxFn(BoxFn&& o) noexcept : data_(o.data_), vtable_(o.vtable_) { o.data_ = nullptr; }
  BoxFn& operator=(BoxFn&& o) noexcept(false) {
    if (this != &o) {
      reset();
      data_ = o.data_;
      vtable_ = o.vtable_;
      o.data_ = nullptr;
    }
    return *this;
  }
  BoxFn(const BoxFn&) = delete;
  BoxFn& operator=(const BoxFn&) = delete;
  // Dropping runs the callable's destructor, which is program code and may panic.
  ~BoxFn() noexcept(false) { reset(); }

  bool is_empty() const { return data_ == nullptr; }
  explicit operator bool() const { return data_ != nullptr; }
  R operator()(A... args) const { return vtable_->call(data_, static_cast<A&&>(args)...); }
  const VTable* vtable() const { return vtable_; }
  void* data() const { return data_; }
  // Gives up ownership; the table stays readable through vtable().
  void* into_raw() {
    void* d = data_;
    data_ = nullptr;
    return d;
  }
  // Runs the callable once, consuming it.
  R call_once(A... args) && {
    void* d = into_raw();
    Free free_on_exit{d, vtable_};
    return vtable_->call_once(d, static_cast<A&&>(args)...);
  }

 private:
  // Frees the block even when the destructor or the call unwinds.
  struct Free {
    void* d;
    const VTable* vt;
    ~Free() {
      ::vela::alloc::alloc::dealloc(
          d, core::alloc::Layout::from_size_align_unchecked(vt->size, vt->align));
    }
  };
  BoxFn(void* d, const VTable* vt) : data_(d), vtable_(vt) {}
  void reset() {
    if (data_ == nullptr) return;
    void* d = into_raw();
    Free free_on_exit{d, vtable_};
    vtable_->drop(d);
  }

  void* data_ = nullptr;
  const VTable* vtable_ = nullptr;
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

}  // namespace vela::core::ops::function

namespace vela {
using core::ops::function::BoxFn;
using core::ops::function::BoxFnOnce;
using core::ops::function::FnRef;
using core::ops::function::FnVTable;
}  // namespace vela
