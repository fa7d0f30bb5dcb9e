// The clock reading behind Instant and SystemTime.

#include "vela/std/sys/pal/unix/time.h"

#include <errno.h>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/panicking/unwrap_failed.h"

namespace vela::std::sys::pal::unix::time {
namespace {

// The error of a failed clock_gettime, shown as the OS error it is.
struct OsError {
  int code;
};

}  // namespace
}  // namespace vela::std::sys::pal::unix::time

namespace vela::core::fmt {
template <>
struct Debug<std::sys::pal::unix::time::OsError> {
  static Result fmt(const std::sys::pal::unix::time::OsError& e, Formatter& f) {
    return f.debug_struct("Os").field("code", e.code).finish_non_exhaustive();
  }
};

Result Display<std::sys::pal::unix::time::InvalidTimestamp>::fmt(
    const std::sys::pal::unix::time::InvalidTimestamp&, Formatter& f) {
  return f.pad("invalid timestamp");
}

Result Debug<std::sys::pal::unix::time::InvalidTimestamp>::fmt(
    const std::sys::pal::unix::time::InvalidTimestamp&, Formatter& f) {
  return f.debug_struct_field2_finish("Error", "kind", DebugVerbatim{"InvalidData"}, "message",
                                      Str("invalid timestamp"));
}
}  // namespace vela::core::fmt

namespace vela::std::sys::pal::unix::time {

void Timespec::clock_failed() {
  const OsError e{errno};
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", e);
}

void Timespec::invalid_reading() {
  const InvalidTimestamp e;
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", e);
}

}  // namespace vela::std::sys::pal::unix::time
