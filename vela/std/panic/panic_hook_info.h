// PanicHookInfo: what a panic hook receives.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/core/panic/panic_payload.h"
#include "vela/core/str/str.h"

namespace vela::std::panic {

class PanicHookInfo {
 public:
  PanicHookInfo(core::panic::AnyRef payload, const core::panic::location::Location& location,
                bool can_unwind, bool force_no_backtrace)
      : payload_(payload),
        location_(&location),
        can_unwind_(can_unwind),
        force_no_backtrace_(force_no_backtrace) {}

  // The payload: a static string (Str), an owned string (String) or any other value.
  core::panic::AnyRef payload() const { return payload_; }
  // The payload's text when it is a static or an owned string.
  [[nodiscard]] core::option::Option<Str> payload_as_str() const;
  const core::panic::location::Location& location() const { return *location_; }
  bool can_unwind() const { return can_unwind_; }
  bool force_no_backtrace() const { return force_no_backtrace_; }

 private:
  core::panic::AnyRef payload_;
  const core::panic::location::Location* location_;
  bool can_unwind_;
  bool force_no_backtrace_;
};

}  // namespace vela::std::panic

namespace vela::core::fmt {
// "panicked at {location}", then ":\n" and the text for a string payload.
template <>
struct Display<std::panic::PanicHookInfo> {
  static Result fmt(const std::panic::PanicHookInfo& info, Formatter& f);
};
}  // namespace vela::core::fmt
