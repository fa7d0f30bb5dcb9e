// The failure paths of reading a clock, and the error of an invalid timestamp.

#include "vela/std/sys/pal/unix/time.h"

#include "vela/core/panicking/unwrap_failed.h"

namespace vela::std::sys::pal::unix::time {

io::Error Timespec::invalid_timestamp() {
  return VELA_IO_CONST_ERROR(io::ErrorKind::InvalidData, "invalid timestamp");
}

void Timespec::clock_failed() {
  const io::Error e = io::Error::last_os_error();
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", e);
}

void Timespec::invalid_reading() {
  const io::Error e = invalid_timestamp();
  core::result::unwrap_failed("called `Result::unwrap()` on an `Err` value", e);
}

}  // namespace vela::std::sys::pal::unix::time
