// Arc<T>: a shared, reference-counted value; the last owner drops it.
#pragma once

#include <new>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/mem/move.h"
#include "vela/core/sync/atomic.h"
#include "vela/types.h"

namespace vela::alloc::sync {

template <class T>
class Arc {
  struct Inner {
    Atomic<usize> strong;
    T value;
  };

 public:
  using vela_trivially_relocatable = void;
  template <class... A>
  static Arc make(A&&... args) {
    void* mem = alloc::alloc_or_fail(core::alloc::Layout::of<Inner>());
    Inner* inner = static_cast<Inner*>(mem);
    ::new (&inner->strong) Atomic<usize>(1);
    ::new (&inner->value) T(::std::forward<A>(args)...);
    return Arc(inner);
  }

  Arc(const Arc&) = delete;
  Arc& operator=(const Arc&) = delete;
  Arc(Arc&& o) noexcept : inner_(o.inner_) { o.inner_ = nullptr; }
  Arc& operator=(Arc&& o) noexcept(false) {
    if (this != &o) {
      release();
      inner_ = o.inner_;
      o.inner_ = nullptr;
    }
    return *this;
  }
  ~Arc() noexcept(false) { release(); }

  // A new owner of the same value.
  Arc clone() const {
    // Relaxed is enough: a new reference can only be made from an existing one.
    if (inner_->strong.fetch_add(1, Ordering::Relaxed) > (~usize{0} >> 1))
      ::__builtin_trap();  // more owners than addressable memory: a leak loop
    return Arc(inner_);
  }

  T& operator*() const { return inner_->value; }
  T* operator->() const { return &inner_->value; }
  T* get() const { return &inner_->value; }
  usize strong_count() const { return inner_->strong.load(Ordering::Acquire); }
  static bool ptr_eq(const Arc& a, const Arc& b) { return a.inner_ == b.inner_; }

  // The raw record pointer, for passing ownership through a C interface; from_raw takes it back.
  void* into_raw() {
    void* p = inner_;
    inner_ = nullptr;
    return p;
  }
  static Arc from_raw(void* p) { return Arc(static_cast<Inner*>(p)); }

 private:
  explicit Arc(Inner* inner) : inner_(inner) {}
  void release() {
    if (inner_ == nullptr) return;
    Inner* inner = inner_;
    inner_ = nullptr;
    // Release and acquire on the decrement, so the last owner sees every other owner's writes
    // before it drops the value. (One acquire-release step rather than a release decrement
    // and an acquire fence: the same instruction here, and the thread sanitizer, which does
    // not model fences, sees the ordering.)
    if (inner->strong.fetch_sub(1, Ordering::AcqRel) != 1) return;
    struct Free {
      Inner* p;
      ~Free() { alloc::dealloc(p, core::alloc::Layout::of<Inner>()); }
    } free_on_exit{inner};
    inner->value.~T();
  }
  Inner* inner_;
};

}  // namespace vela::alloc::sync

namespace vela {
using alloc::sync::Arc;
}
