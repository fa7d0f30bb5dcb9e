// The clock reading behind Instant and SystemTime.

#include "vela/std/sys/pal/unix/time.h"

#include <errno.h>
#include <time.h>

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

Timespec Timespec::now(Clock clock) {
  timespec t;
  if (__builtin_expect(clock_gettime(static_cast<clockid_t>(clock), &t) == -1, 0)) {
    const OsError e{errno};
    core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", e);
  }
  auto r = new_(t.tv_sec, t.tv_nsec);
  if (__builtin_expect(r.is_err(), 0))
    core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", r.error());
  return *r;
}

}  // namespace vela::std::sys::pal::unix::time
