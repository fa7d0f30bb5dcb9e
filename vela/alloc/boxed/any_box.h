// AnyBox: a type-erased owned value, a data pointer plus a table of drop, size, alignment and
// type identity. Panic payloads and boxed error objects travel in this form.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/alloc/boxed/box.h"
#include "vela/core/any/type_id.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::alloc::boxed {

// The table every type-erased value carries, in this order.
struct AnyVTable {
  void (*drop)(void* data);  // runs the value's destructor; does not free
  usize size;
  usize align;
  core::any::TypeId (*type_id)();
};

template <class T>
struct AnyVTableFor {
  static void drop(void* data) { static_cast<T*>(data)->~T(); }
  static core::any::TypeId type_id() { return core::any::TypeId::of<T>(); }
  static constexpr AnyVTable value{&drop, sizeof(T), alignof(T), &type_id};
};

class AnyBox {
 public:
  template <class T, class... A>
  static AnyBox make(A&&... args) {
    void* mem = alloc::alloc_or_fail(core::alloc::Layout::of<T>());
    ::new (mem) T(::std::forward<A>(args)...);
    return AnyBox(mem, &AnyVTableFor<T>::value);
  }
  template <class T>
  static AnyBox from(Box<T>&& box) {
    return AnyBox(box.into_raw(), &AnyVTableFor<T>::value);
  }
  // Takes ownership of a value allocated with the table's size and alignment.
  static AnyBox from_raw(void* data, const AnyVTable* vtable) { return AnyBox(data, vtable); }

  AnyBox(AnyBox&& o) noexcept : data_(o.data_), vtable_(o.vtable_) { o.data_ = nullptr; }
  AnyBox& operator=(AnyBox&& o) noexcept(false) {
    if (this != &o) {
      reset();
      data_ = o.data_;
      vtable_ = o.vtable_;
      o.data_ = nullptr;
    }
    return *this;
  }
  AnyBox(const AnyBox&) = delete;
  AnyBox& operator=(const AnyBox&) = delete;
  // Dropping runs the value's destructor, which may run program code (and panic).
  ~AnyBox() noexcept(false) { reset(); }

  void* data() const { return data_; }
  const AnyVTable* vtable() const { return vtable_; }
  core::any::TypeId type_id() const { return vtable_->type_id(); }
  template <class T>
  bool is() const {
    return data_ != nullptr && type_id() == core::any::TypeId::of<T>();
  }
  template <class T>
  T* downcast_ref() const {
    return is<T>() ? static_cast<T*>(data_) : nullptr;
  }
  // The value as Box<T> when it is a T; otherwise nothing, and this AnyBox keeps the value.
  template <class T>
  Option<Box<T>> downcast() {
    if (!is<T>()) return None;
    return Box<T>::from_raw(static_cast<T*>(into_raw()));
  }
  // Gives up ownership of the data; the table stays readable through vtable().
  void* into_raw() {
    void* d = data_;
    data_ = nullptr;
    return d;
  }

 private:
  AnyBox(void* data, const AnyVTable* vtable) : data_(data), vtable_(vtable) {}
  void reset() {
    if (data_ == nullptr) return;
    void* d = data_;
    data_ = nullptr;
    // Free the block even if the destructor unwinds.
    struct Free {
      void* d;
      const AnyVTable* vt;
      ~Free() {
        alloc::dealloc(d, core::alloc::Layout::from_size_align_unchecked(vt->size, vt->align));
      }
    } free_on_exit{d, vtable_};
    vtable_->drop(d);
  }
  void* data_;
  const AnyVTable* vtable_;
};

}  // namespace vela::alloc::boxed

namespace vela {
using alloc::boxed::AnyBox;
}

namespace vela::core::fmt {
// "Any { .. }": the value's type is known only at run time, so its contents are not shown.
template <>
struct Debug<::vela::alloc::boxed::AnyBox> {
  static Result fmt(const ::vela::alloc::boxed::AnyBox&, Formatter& f) {
    return f.write_str("Any { .. }");
  }
};
}  // namespace vela::core::fmt
