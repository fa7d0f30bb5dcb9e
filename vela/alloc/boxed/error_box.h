// ErrorBox: an owned error object of any type that implements core::error::Error.
//
// It is an AnyBox (data pointer plus the table of drop, size, alignment and type identity)
// whose table carries one more entry, the conversion from the data pointer to the error
// interface. Dropping, freeing and downcasting are the AnyBox operations; printing, `source`
// and `cause` go through the interface. This is the error object that io::Error boxes.
#pragma once

#include <type_traits>

#include "vela/alloc/boxed/any_box.h"
#include "vela/alloc/boxed/box.h"
#include "vela/core/error/error.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"

namespace vela::alloc::boxed {

// The table of a boxed error: the AnyBox table first, so that the AnyBox can hold a pointer to
// it, then the step from the value to its error interface.
struct ErrorVTable {
  AnyVTable any;
  core::error::Error* (*as_error)(void* data);
};

template <class T>
struct ErrorVTableFor {
  static core::error::Error* as_error(void* data) { return static_cast<T*>(data); }
  static constexpr ErrorVTable value{
      {&AnyVTableFor<T>::drop, sizeof(T), alignof(T), &AnyVTableFor<T>::type_id}, &as_error};
};

template <class T>
concept ErrorObject = ::std::is_base_of_v<core::error::Error, T> &&
    ::std::is_convertible_v<const volatile T*, const volatile core::error::Error*> &&
    !::std::is_abstract_v<T>;

class ErrorBox {
 public:
  // A new error object built in place.
  template <ErrorObject T, class... A>
  static ErrorBox make(A&&... args) {
    void* mem = alloc::alloc_or_fail(core::alloc::Layout::of<T>());
    ::new (mem) T(::std::forward<A>(args)...);
    return ErrorBox(AnyBox::from_raw(mem, &ErrorVTableFor<T>::value.any));
  }
  // Moves `value` into a new box.
  template <class T>
  requires ErrorObject<::std::remove_cvref_t<T>>
  static ErrorBox from(T&& value) {
    return make<::std::remove_cvref_t<T>>(::std::forward<T>(value));
  }
  // Takes over an existing box without moving the value.
  template <ErrorObject T>
  static ErrorBox from(Box<T>&& box) {
    return ErrorBox(AnyBox::from_raw(box.into_raw(), &ErrorVTableFor<T>::value.any));
  }

  ErrorBox(ErrorBox&&) noexcept = default;
  ErrorBox& operator=(ErrorBox&&) noexcept(false) = default;

  const core::error::Error& get() const { return *table()->as_error(box_.data()); }
  core::error::Error& get_mut() { return *table()->as_error(box_.data()); }
  const core::error::Error* operator->() const { return &get(); }
  const core::error::Error& operator*() const { return get(); }

  core::any::TypeId type_id() const { return box_.type_id(); }
  template <class T>
  bool is() const {
    return box_.is<T>();
  }
  template <class T>
  T* downcast_ref() const {
    return box_.downcast_ref<T>();
  }
  // The value as Box<T> when it is a T; otherwise nothing, and this box keeps the value.
  template <class T>
  Option<Box<T>> downcast() {
    return box_.downcast<T>();
  }
  // The value as a plain type-erased box.
  AnyBox into_any() && { return ::std::move(box_); }

 private:
  explicit ErrorBox(AnyBox&& box) : box_(::std::move(box)) {}
  const ErrorVTable* table() const { return reinterpret_cast<const ErrorVTable*>(box_.vtable()); }

  AnyBox box_;
};

}  // namespace vela::alloc::boxed

namespace vela::core::fmt {

template <>
struct Display<::vela::alloc::boxed::ErrorBox> {
  static Result fmt(const ::vela::alloc::boxed::ErrorBox& e, Formatter& f) {
    return e->fmt_display(f);
  }
};
template <>
struct Debug<::vela::alloc::boxed::ErrorBox> {
  static Result fmt(const ::vela::alloc::boxed::ErrorBox& e, Formatter& f) {
    return e->fmt_debug(f);
  }
};

}  // namespace vela::core::fmt

namespace vela {
using alloc::boxed::ErrorBox;
}
