#include "vela/std/sys/pal/unix/os.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "vela/alloc/string/from_utf8.h"
#include "vela/core/panicking/panic.h"

// Through the C library when it has the function, else the raw system call.
extern "C" pid_t gettid() __attribute__((weak));

// The XSI form of strerror_r, which writes into the buffer and returns 0 or an error number.
extern "C" int __xpg_strerror_r(int errnum, char* buf, ::std::size_t buflen);

namespace vela::std::sys::pal::unix::os {

i32 errno_() {
  return *__errno_location();
}

void set_errno(i32 value) {
  *__errno_location() = value;
}

alloc::string::String error_string(i32 code) {
  char buf[128] = {};
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) core::panicking::panic("strerror_r failure");
  Slice<u8> text(reinterpret_cast<const u8*>(buf), ::std::strlen(buf));
  return alloc::string::from_utf8_lossy(text).into_owned();
}

u64 gettid() {
  if (&::gettid != nullptr) return static_cast<u64>(::gettid());
  return static_cast<u64>(::syscall(SYS_gettid));
}

usize errno_address() {
  return reinterpret_cast<usize>(__errno_location());
}

void pause() {
  ::pause();
}

const char* getenv(const char* name) {
  return ::getenv(name);
}

}  // namespace vela::std::sys::pal::unix::os
