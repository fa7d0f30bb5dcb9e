#include "vela/std/panicking/report_sinks.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "vela/std/rt/rtabort.h"

// Through the C library when it has the function, else the raw system call.
extern "C" pid_t gettid() __attribute__((weak));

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
  if (&gettid != nullptr) return static_cast<u64>(gettid());
  return static_cast<u64>(::syscall(SYS_gettid));
}

}  // namespace vela::std::panicking::report
