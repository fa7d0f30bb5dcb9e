// AnyBox: a type-erased owned value, a data pointer plus a table of drop, size, alignment and
// type identity. Panic payloads and boxed error objects travel in this form.
#pragma once

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/boxed/dyn_box.h"
#include "vela/core/any/any_vtable.h"
#include "vela/core/any/type_id.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::alloc::boxed {

using core::any::AnyVTable;
using core::any::AnyVTableFor;

class AnyBox : public DynBox<AnyVTable> {
  using Base = DynBox<AnyVTable>;

 public:
  template <class T, class... A>
  static AnyBox make(A&&... args) {
    return AnyBox(Base::emplace<T>(&AnyVTableFor<T>::value, ::std::forward<A>(args)...));
  }
  template <class T>
  static AnyBox from(Box<T>&& box) {
    return AnyBox(Base::from_raw(box.into_raw(), &AnyVTableFor<T>::value));
  }
  // Takes ownership of a value allocated with the table's size and alignment.
  static AnyBox from_raw(void* data, const AnyVTable* vtable) {
    return AnyBox(Base::from_raw(data, vtable));
  }
  static AnyBox from_raw(core::any::AnyPtr raw) { return from_raw(raw.data, raw.vtable); }

  core::any::TypeId type_id() const { return vtable()->type_id(); }
  template <class T>
  bool is() const {
    return data() != nullptr && type_id() == core::any::TypeId::of<T>();
  }
  template <class T>
  T* downcast_ref() const {
    return is<T>() ? static_cast<T*>(data()) : nullptr;
  }
  // The value as Box<T> when it is a T; otherwise nothing, and this AnyBox keeps the value.
  template <class T>
  Option<Box<T>> downcast() {
    if (!is<T>()) return None;
    return Box<T>::from_raw(static_cast<T*>(into_raw()));
  }
  // Gives up ownership of the value and its table together.
  core::any::AnyPtr into_any_ptr() {
    const AnyVTable* vt = vtable();
    return core::any::AnyPtr{into_raw(), vt};
  }

 private:
  explicit AnyBox(Base&& b) : Base(::std::move(b)) {}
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
