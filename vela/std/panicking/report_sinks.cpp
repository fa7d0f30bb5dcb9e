#include "vela/std/panicking/report_sinks.h"

#include "vela/std/rt/rtabort.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::panicking::report {

core::fmt::Result RawStderr::write_str(Str s) {
  rt::rtprintpanic(s);
  return core::fmt::ok();
}

Str decimal(u64 n, char (&buf)[20]) {
  usize at = sizeof buf;
  do {
    buf[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return Str(buf + at, sizeof buf - at);
}

u64 os_thread_id() {
  return sys::pal::unix::os::gettid();
}

}  // namespace vela::std::panicking::report
