/*
 * Implements how panic payloads show, box and lend their message. A static text is boxed as a
 * copy, a formatted one is rendered on the first get or take_box and then kept, and an already
 * boxed value is passed on as it is. Going the other way, payload_as_str recovers text from a
 * borrowed payload by testing for the string types.
 */
#include "vela/std/panicking/payloads.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/fmt/write.h"
#include "vela/std/process/exit.h"

namespace vela::std::panicking {

namespace panic_handler {

core::fmt::Result StaticStrPayload::fmt(core::fmt::Formatter& f) {
  return f.write_str(message_);
}

core::any::AnyPtr StaticStrPayload::take_box() {
  return ::vela::alloc::boxed::AnyBox::make<Str>(message_).into_any_ptr();
}

core::panic::AnyRef StaticStrPayload::get() {
  return core::panic::AnyRef::of(message_);
}

namespace {
// Collects formatted text into a String.
class StringSink final : public core::fmt::Write {
 public:
  explicit StringSink(::vela::alloc::string::String& out) : out_(&out) {}
  core::fmt::Result write_str(Str s) override {
    out_->push_str(s);
    return core::fmt::ok();
  }

 private:
  ::vela::alloc::string::String* out_;
};
}  // namespace

::vela::alloc::string::String& FormatStringPayload::fill() {
  if (string_.is_none()) {
    ::vela::alloc::string::String s;
    StringSink sink(s);
    // A formatting function that fails leaves what it wrote so far; the panic goes on.
    (void)core::fmt::write(sink, *message_);
    // Stored even if formatting failed or wrote nothing, so the message is formatted into the
    // string at most once.
    string_ = core::option::Option<::vela::alloc::string::String>(
        static_cast<::vela::alloc::string::String&&>(s));
  }
  return *string_;
}

core::fmt::Result FormatStringPayload::fmt(core::fmt::Formatter& f) {
  // Before fill has run, the arguments go straight to the formatter and no string is built.
  // Afterwards the stored text is shown.
  if (string_.is_some()) return f.write_str(string_->as_str());
  return f.write_fmt(*message_);
}

core::any::AnyPtr FormatStringPayload::take_box() {
  ::vela::alloc::string::String taken = static_cast<::vela::alloc::string::String&&>(fill());
  // string_ stays filled, now with an empty string, so a later get or fmt sees empty text and does
  // not format the message again.
  fill() = ::vela::alloc::string::String();
  return ::vela::alloc::boxed::AnyBox::make<::vela::alloc::string::String>(
             static_cast<::vela::alloc::string::String&&>(taken))
      .into_any_ptr();
}

core::panic::AnyRef FormatStringPayload::get() {
  return core::panic::AnyRef::of(fill());
}

}  // namespace panic_handler

namespace begin_panic_payload {

// Matches the extern template declaration in the header, which keeps including files from
// instantiating Payload<Str> themselves.
template class Payload<Str>;

}  // namespace begin_panic_payload

namespace resume_unwind {

core::fmt::Result RewrapBox::fmt(core::fmt::Formatter& f) {
  return f.write_str("Box<dyn Any>");
}

core::any::AnyPtr RewrapBox::take_box() {
  // The box stays behind empty, as a placeholder.
  return box_.into_any_ptr();
}

core::panic::AnyRef RewrapBox::get() {
  return core::panic::AnyRef::of_box(box_);
}

}  // namespace resume_unwind

Str payload_as_str(core::panic::AnyRef payload) {
  // Static and owned texts are distinct types to downcast_ref, so each needs its own test.
  if (const Str* s = payload.downcast_ref<Str>()) return *s;
  if (const ::vela::alloc::string::String* s =
          payload.downcast_ref<::vela::alloc::string::String>())
    return s->as_str();
  return "Box<dyn Any>";
}

}  // namespace vela::std::panicking
