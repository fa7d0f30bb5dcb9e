/*
 * Builds, queries and prints the one-word I/O error. Most functions unpack the word into an
 * ErrorData view and switch on its tag; the Custom case breaks out and is handled after the
 * switch. A text message is wrapped in a StringError and then takes the same route as a caller's
 * own error object, ending in _new, which allocates the heap record. Queries and printing only
 * borrow that record, whereas into_inner takes it out of the word.
 */
#include "vela/std/io/error.h"

#include <new>

#include "vela/alloc/alloc/entry_points.h"
#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/alloc/fmt/string_write.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/str/debug.h"
#include "vela/std/sys/pal/unix/decode_error_kind.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::io::error {
namespace {

using ::vela::alloc::string::String;
namespace os = sys::pal::unix::os;

// The error object of Error::new_ with a text: Display writes the text as any text is
// written (width and precision apply), Debug writes it quoted and escaped.
class StringError final : public core::error::Error {
 public:
  explicit StringError(String&& text) : text_(::std::move(text)) {}

  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override {
    return core::fmt::Display<Str>::fmt(text_.as_str(), f);
  }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override {
    return core::fmt::Debug<Str>::fmt(text_.as_str(), f);
  }
  Str description() const override { return text_.as_str(); }

 private:
  String text_;
};

}  // namespace

namespace repr_bitpacked {

// For Custom, data.custom must be a record that nothing else owns, such as one released by
// into_data(). A pointer from data() still belongs to its Repr, and packing it here would give the
// record two owners and free it twice. For SimpleMessage only the address is kept, so the record
// must outlive the error.
Repr Repr::new_(ErrorData data) {
  switch (data.tag) {
    case ErrorData::Os:
      return new_os(data.code);
    case ErrorData::Simple:
      return new_simple(data.kind);
    case ErrorData::SimpleMessage:
      return new_simple_message(*data.message);
    case ErrorData::Custom:
      break;
  }
  return new_custom(::vela::alloc::boxed::Box<Custom>::from_raw(data.custom));
}

}  // namespace repr_bitpacked

Error Error::new_(ErrorKind kind, Str message) {
  return new_(kind, String::from(message));
}

Error Error::new_(ErrorKind kind, String&& message) {
  return _new(kind, ::vela::alloc::boxed::ErrorBox::make<StringError>(::std::move(message)));
}

Error Error::_new(ErrorKind kind, ::vela::alloc::boxed::ErrorBox&& error) {
  core::alloc::Layout layout = core::alloc::Layout::of<Custom>();
  void* mem = __velac::__vela_alloc(layout.size(), layout.align());
  if (mem == nullptr) {
    // Nothing half-built escapes: the object goes first, then the failure is reported.
    { ::vela::alloc::boxed::ErrorBox dropped(::std::move(error)); }
    ::vela::alloc::alloc::handle_alloc_error(layout);
  }
  Custom* custom = ::new (mem) Custom{kind, ::std::move(error)};
  // Ownership passes from the raw pointer to the Box and on into the tagged word, whose destructor
  // later frees the record together with the error object.
  return Error(Repr::new_custom(::vela::alloc::boxed::Box<Custom>::from_raw(custom)));
}

Error Error::last_os_error() {
  return from_raw_os_error(os::errno_());
}

// An OS error's word has room for the code alone, so its kind is decoded again on each call. The
// other three forms carry their kind with them.
ErrorKind Error::kind() const {
  ErrorData d = repr_.data();
  switch (d.tag) {
    case ErrorData::Os:
      return sys::pal::unix::decode_error_kind(d.code);
    case ErrorData::Simple:
      return d.kind;
    case ErrorData::SimpleMessage:
      return d.message->kind;
    case ErrorData::Custom:
      break;
  }
  return d.custom->kind;
}

// An error made from a text is a Custom error too, so this returns its StringError, while bare
// kinds, OS codes and static messages give null. The pointer is borrowed and is valid only while
// this error keeps its record.
const core::error::Error* Error::get_ref() const {
  if (repr_.tag() != repr_bitpacked::TAG_CUSTOM) return nullptr;
  return &custom()->error.get();
}

core::error::Error* Error::get_mut() {
  if (repr_.tag() != repr_bitpacked::TAG_CUSTOM) return nullptr;
  return &custom()->error.get_mut();
}

Option<::vela::alloc::boxed::ErrorBox> Error::into_inner() && {
  // The tag has to be tested before into_data(), which resets the word to a bare kind. On this
  // early return the error keeps its original content.
  if (repr_.tag() != repr_bitpacked::TAG_CUSTOM) return None;
  ::vela::alloc::boxed::Box<Custom> record =
      ::vela::alloc::boxed::Box<Custom>::from_raw(::std::move(repr_).into_data().custom);
  // The object moves out first, then the Box frees the emptied record as it leaves scope. The kind
  // stored beside the object is lost, so a caller who needs it must read kind() beforehand.
  return Option<::vela::alloc::boxed::ErrorBox>(::std::move(record->error));
}

// The question goes straight to the boxed object, so the answer is that object's source and not
// the object itself. Code that walks the chain from here does not meet the boxed object; get_ref()
// returns it.
const core::error::Error* Error::source() const {
  const core::error::Error* inner = get_ref();
  return inner != nullptr ? inner->source() : nullptr;
}

const core::error::Error* Error::cause() const {
  const core::error::Error* inner = get_ref();
  return inner != nullptr ? inner->cause() : nullptr;
}

Str Error::description() const {
  ErrorData d = repr_.data();
  switch (d.tag) {
    case ErrorData::Os:
    case ErrorData::Simple:
      // An OS code gets the general text of its kind, not the system message that Display prints.
      // That message is a newly built String, and the Str returned here would be left pointing
      // into freed memory.
      return error_kind_description(kind());
    case ErrorData::SimpleMessage:
      return d.message->message;
    case ErrorData::Custom:
      break;
  }
  return d.custom->error->description();
}

}  // namespace vela::std::io::error

namespace vela::core::fmt {

using ::vela::std::io::error::ErrorData;

Result Display<::vela::std::io::error::Error>::fmt(const ::vela::std::io::error::Error& e,
                                                   Formatter& f) {
  ErrorData d = e.repr().data();
  switch (d.tag) {
    case ErrorData::Os: {
      // The text is freed on every path, also when the sink fails.
      ::vela::alloc::string::String detail = ::vela::std::sys::pal::unix::os::error_string(d.code);
      // On Linux, code 4 prints as "Interrupted system call (os error 4)".
      return ::vela::write(f, "{} (os error {})", detail, d.code);
    }
    case ErrorData::Simple:
      return ::vela::write(f, "{}", ::vela::std::io::error::error_kind_description(d.kind));
    case ErrorData::SimpleMessage:
      // The caller's formatter is handed on directly, which is what lets its width and precision
      // apply to this text.
      return Display<Str>::fmt(d.message->message, f);
    case ErrorData::Custom:
      break;
  }
  return d.custom->error->fmt_display(f);
}

Result Debug<::vela::std::io::error::Repr>::fmt(const ::vela::std::io::error::Repr& r,
                                                Formatter& f) {
  ErrorData d = r.data();
  switch (d.tag) {
    case ErrorData::Os: {
      ::vela::alloc::string::String message = ::vela::std::sys::pal::unix::os::error_string(d.code);
      ::vela::std::io::error::ErrorKind kind =
          ::vela::std::sys::pal::unix::decode_error_kind(d.code);
      // The message is a view into the local String, which stays alive until finish() has written
      // it. Code 4 gives Os { code: 4, kind: Interrupted, message: "Interrupted system call" }.
      return f.debug_struct("Os")
          .field("code", d.code)
          .field("kind", kind)
          .field("message", message.as_str())
          .finish();
    }
    case ErrorData::Simple:
      return f.debug_tuple("Kind").field(d.kind).finish();
    case ErrorData::SimpleMessage:
      return f.debug_struct("Error")
          .field("kind", d.message->kind)
          .field("message", d.message->message)
          .finish();
    case ErrorData::Custom:
      break;
  }
  return Debug<::vela::std::io::error::Custom>::fmt(*d.custom, f);
}

Result Debug<::vela::std::io::error::Custom>::fmt(const ::vela::std::io::error::Custom& c,
                                                  Formatter& f) {
  // An error built from InvalidInput and the text "bad header" prints as Custom { kind:
  // InvalidInput, error: "bad header" }; the quotes come from StringError's debug form.
  return f.debug_struct("Custom").field("kind", c.kind).field("error", c.error).finish();
}

Result Debug<::vela::std::io::error::Error>::fmt(const ::vela::std::io::error::Error& e,
                                                 Formatter& f) {
  // The word prints itself with no wrapper name added, so the outermost name in the output tells
  // which of the four representations the error holds.
  return Debug<::vela::std::io::error::Repr>::fmt(e.repr(), f);
}

}  // namespace vela::core::fmt
