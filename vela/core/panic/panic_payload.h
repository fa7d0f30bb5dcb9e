// The panic payload interface: how the panic handler, the hook and the unwinder see the value
// a panic carries, whatever its type.
#pragma once

#include "vela/core/any/any_vtable.h"
#include "vela/core/any/type_id.h"
#include "vela/core/fmt/error.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"

namespace vela::core::fmt {
class Formatter;
}

namespace vela::core::panic {

// A borrowed type-erased value: a data pointer and the table that knows its type.
class AnyRef {
 public:
  AnyRef(const void* data, const any::AnyVTable* vtable) : data_(data), vtable_(vtable) {}
  template <class T>
  static AnyRef of(const T& value) {
    return AnyRef(&value, &any::AnyVTableFor<T>::value);
  }
  // The value an owner of an erased value holds (an AnyBox: anything with data() and vtable()).
  template <class Box>
  static AnyRef of_box(const Box& box) {
    return AnyRef(box.data(), box.vtable());
  }

  const void* data() const { return data_; }
  any::TypeId type_id() const { return vtable_->type_id(); }
  template <class T>
  bool is() const {
    return type_id() == any::TypeId::of<T>();
  }
  template <class T>
  const T* downcast_ref() const {
    return is<T>() ? static_cast<const T*>(data_) : nullptr;
  }

 private:
  const void* data_;
  const any::AnyVTable* vtable_;
};

// The operations of a payload, in table order after the destructor: display the message, move
// the value into a new heap block (which the caller then owns, as an AnyBox does), borrow it,
// and give its text when it is a static string.
class PanicPayload {
 public:
  virtual fmt::Result fmt(fmt::Formatter& f) = 0;
  virtual any::AnyPtr take_box() = 0;
  virtual AnyRef get() = 0;
  virtual option::Option<Str> as_str() { return option::None; }

 protected:
  PanicPayload() = default;
  PanicPayload(const PanicPayload&) = default;
  PanicPayload& operator=(const PanicPayload&) = default;
  ~PanicPayload() = default;
};

}  // namespace vela::core::panic
