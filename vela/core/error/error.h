// core::error::Error: the interface of error objects that can be boxed, printed and chained.
//
// An error object describes a failure for users (Display) and for programmers (Debug), and may
// name the error that caused it (`source`). Errors that travel type-erased, such as the boxed
// object inside an io::Error, are classes derived from this one; the formatting traits of the
// interface forward to the two virtual formatting functions, so `{}` and `{:?}` work on any
// error reference.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/str/str.h"

namespace vela::core::error {

class Error {
 public:
  // Error objects are owned and destroyed through this interface. Destroying one may run
  // program code, so the destructor may unwind.
  virtual ~Error() noexcept(false) = default;

  // The user-facing text.
  virtual fmt::Result fmt_display(fmt::Formatter& f) const = 0;
  // The programmer-facing form.
  virtual fmt::Result fmt_debug(fmt::Formatter& f) const = 0;

  // The lower-level error this one reports, if any; it lives as long as this error.
  virtual const Error* source() const { return nullptr; }
  // An older form of `source`, kept for callers that still ask for it.
  virtual const Error* cause() const { return source(); }
  // A short fixed description; Display is the text to show.
  virtual Str description() const { return "description() is deprecated; use Display"; }

 protected:
  Error() = default;
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
};

}  // namespace vela::core::error

namespace vela::core::fmt {

template <>
struct Display<error::Error> {
  static Result fmt(const error::Error& e, Formatter& f) { return e.fmt_display(f); }
};
template <>
struct Debug<error::Error> {
  static Result fmt(const error::Error& e, Formatter& f) { return e.fmt_debug(f); }
};

}  // namespace vela::core::fmt
