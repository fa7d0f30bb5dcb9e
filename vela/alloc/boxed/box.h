// Box<T>: a value on the heap with exactly one owner.
#pragma once

#include <new>
#include <type_traits>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/mem/move.h"
#include "vela/types.h"

namespace vela::alloc::boxed {

template <class T>
class Box {
 public:
  using vela_trivially_relocatable = void;
  template <class... A>
  static Box make(A&&... args) {
    void* mem = alloc::alloc_or_fail(core::alloc::Layout::of<T>());
    return Box(::new (mem) T(::std::forward<A>(args)...));
  }
  // Takes ownership of a pointer that came from into_raw.
  static Box from_raw(T* ptr) { return Box(ptr); }

  Box(Box&& o) noexcept : ptr_(o.ptr_) { o.ptr_ = nullptr; }
  template <class U>
  requires ::std::is_convertible_v<U*, T*> && ::std::has_virtual_destructor_v<T> Box(Box<U>&& o)
  noexcept : ptr_(o.into_raw()) {}
  Box& operator=(Box&& o) noexcept(::std::is_nothrow_destructible_v<T>) {
    if (this != &o) {
      drop();
      ptr_ = o.ptr_;
      o.ptr_ = nullptr;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() noexcept(::std::is_nothrow_destructible_v<T>) { drop(); }

  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  T* get() const { return ptr_; }
  // Gives up ownership; the caller frees with from_raw.
  T* into_raw() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }
  // Moves the value out and frees the heap block.
  T into_inner() && {
    T out(::std::move(*ptr_));
    drop();
    return out;
  }

 private:
  template <class U>
  friend class Box;
  explicit Box(T* ptr) : ptr_(ptr) {}
  void drop() {
    if (ptr_ == nullptr) return;
    T* p = ptr_;
    ptr_ = nullptr;
    // A polymorphic value is freed at its complete object's address; free() needs no size.
    void* block;
    if constexpr (::std::is_polymorphic_v<T>)
      block = dynamic_cast<void*>(p);
    else
      block = p;
    p->~T();
    alloc::dealloc(block, core::alloc::Layout::of<T>());
  }
  T* ptr_;
};

}  // namespace vela::alloc::boxed

namespace vela {
using alloc::boxed::Box;
}
