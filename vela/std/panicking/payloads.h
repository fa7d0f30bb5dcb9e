// The payload types a panic can carry on its way from the handler to the unwinder.
#pragma once

#include "vela/alloc/boxed/any_box.h"
#include "vela/alloc/string/string.h"
#include "vela/core/fmt/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/panic_payload.h"
#include "vela/core/str/str.h"
#include "vela/std/process/exit.h"

namespace vela::core::fmt {
struct Arguments;
}  // namespace vela::core::fmt

namespace vela::std::panicking {

namespace panic_handler {

// A static message. Boxed as the 16-byte text reference.
class StaticStrPayload final : public core::panic::PanicPayload {
 public:
  explicit StaticStrPayload(Str message) : message_(message) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override;
  core::any::AnyPtr take_box() override;
  core::panic::AnyRef get() override;
  core::option::Option<Str> as_str() override { return message_; }

 private:
  Str message_;
};

// A formatted message, rendered into an owned string only when first needed. Boxed as the
// 24-byte string, which leaves an empty string behind.
class FormatStringPayload final : public core::panic::PanicPayload {
 public:
  explicit FormatStringPayload(const core::fmt::Arguments& message) : message_(&message) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override;
  core::any::AnyPtr take_box() override;
  core::panic::AnyRef get() override;

 private:
  ::vela::alloc::string::String& fill();

  const core::fmt::Arguments* message_;
  core::option::Option<::vela::alloc::string::String> string_;
};

}  // namespace panic_handler

namespace begin_panic_payload {

// The payload of begin_panic: a value that can be taken exactly once. Taking or showing it
// again aborts.
template <class A>
class Payload final : public core::panic::PanicPayload {
 public:
  explicit Payload(A inner) : inner_(static_cast<A&&>(inner)) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override;
  core::any::AnyPtr take_box() override;
  core::panic::AnyRef get() override;

 private:
  core::option::Option<A> inner_;
};

template <class A>
core::fmt::Result Payload<A>::fmt(core::fmt::Formatter& f) {
  if (inner_.is_none()) process::abort();
  return core::fmt::Display<A>::fmt(*inner_, f);
}

template <class A>
core::any::AnyPtr Payload<A>::take_box() {
  if (inner_.is_none()) process::abort();
  core::option::Option<A> taken = inner_.take();
  return ::vela::alloc::boxed::AnyBox::make<A>(static_cast<A&&>(*taken)).into_any_ptr();
}

template <class A>
core::panic::AnyRef Payload<A>::get() {
  if (inner_.is_none()) process::abort();
  return core::panic::AnyRef::of(*inner_);
}

extern template class Payload<Str>;

}  // namespace begin_panic_payload

namespace resume_unwind {

// An already boxed payload being raised again. It hands out the very box it was given.
class RewrapBox final : public core::panic::PanicPayload {
 public:
  explicit RewrapBox(::vela::alloc::boxed::AnyBox box)
      : box_(static_cast<::vela::alloc::boxed::AnyBox&&>(box)) {}
  core::fmt::Result fmt(core::fmt::Formatter& f) override;
  core::any::AnyPtr take_box() override;
  core::panic::AnyRef get() override;

 private:
  ::vela::alloc::boxed::AnyBox box_;
};

}  // namespace resume_unwind

// A payload's text: a static or owned string's contents, otherwise "Box<dyn Any>".
Str payload_as_str(core::panic::AnyRef payload);

}  // namespace vela::std::panicking
