// DynBox<VTable>: the one owner of a heap value known only through its table.
//
// The table starts with drop, size and alignment, in that order; whatever follows (type
// identity, call entries) is the concern of the type built on it. AnyBox and the owned
// callables are DynBoxes: moving, dropping, giving up and taking back ownership live here once.
#pragma once

#include <new>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/alloc/layout.h"
#include "vela/core/mem/move.h"
#include "vela/types.h"

namespace vela::alloc::boxed {

template <class VTable>
class DynBox {
 public:
  constexpr DynBox() = default;
  // Takes ownership of a value allocated with the table's size and alignment.
  static DynBox from_raw(void* data, const VTable* vtable) { return DynBox(data, vtable); }

  DynBox(DynBox&& o) noexcept : data_(o.data_), vtable_(o.vtable_) { o.data_ = nullptr; }
  DynBox& operator=(DynBox&& o) noexcept(false) {
    if (this != &o) {
      reset();
      data_ = o.data_;
      vtable_ = o.vtable_;
      o.data_ = nullptr;
    }
    return *this;
  }
  DynBox(const DynBox&) = delete;
  DynBox& operator=(const DynBox&) = delete;
  // Dropping runs the value's destructor, which may run program code (and panic).
  ~DynBox() noexcept(false) { reset(); }

  bool is_empty() const { return data_ == nullptr; }
  void* data() const { return data_; }
  const VTable* vtable() const { return vtable_; }
  // Gives up ownership of the data; the table stays readable through vtable().
  void* into_raw() {
    void* d = data_;
    data_ = nullptr;
    return d;
  }

 protected:
  DynBox(void* data, const VTable* vtable) : data_(data), vtable_(vtable) {}

  // A new heap block holding T(args...), described by `vtable`.
  template <class T, class... A>
  static DynBox emplace(const VTable* vtable, A&&... args) {
    void* mem = alloc::alloc_or_fail(core::alloc::Layout::of<T>());
    ::new (mem) T(::std::forward<A>(args)...);
    return DynBox(mem, vtable);
  }

  // Frees a block given up with into_raw, even when the destructor or a call unwinds.
  struct Free {
    void* data;
    const VTable* vtable;
    ~Free() {
      alloc::dealloc(data,
                     core::alloc::Layout::from_size_align_unchecked(vtable->size, vtable->align));
    }
  };

 private:
  void reset() {
    if (data_ == nullptr) return;
    void* d = into_raw();
    Free free_on_exit{d, vtable_};
    vtable_->drop(d);
  }

  void* data_ = nullptr;
  const VTable* vtable_ = nullptr;
};

}  // namespace vela::alloc::boxed
