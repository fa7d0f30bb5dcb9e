// PanicInfo: what the core library hands to the panic handler.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/panic/location.h"
#include "vela/types.h"

namespace vela::core::fmt {
struct Arguments;
}

namespace vela::core::panic::panic_info {

class PanicInfo {
 public:
  PanicInfo(const fmt::Arguments& message, const location::Location& location, bool can_unwind,
            bool force_no_backtrace)
      : message_(&message),
        location_(&location),
        can_unwind_(can_unwind),
        force_no_backtrace_(force_no_backtrace) {}

  const fmt::Arguments& message() const { return *message_; }
  const location::Location& location() const { return *location_; }
  // False for panics that must end in an abort after the report.
  bool can_unwind() const { return can_unwind_; }
  bool force_no_backtrace() const { return force_no_backtrace_; }

 private:
  const fmt::Arguments* message_;
  const location::Location* location_;
  bool can_unwind_;
  bool force_no_backtrace_;
};

}  // namespace vela::core::panic::panic_info

namespace vela::core::panic {
using panic_info::PanicInfo;
}

namespace vela::core::fmt {
// "panicked at {location}:\n{message}"
template <>
struct Display<panic::PanicInfo> {
  static Result fmt(const panic::PanicInfo& info, Formatter& f);
};
}  // namespace vela::core::fmt
