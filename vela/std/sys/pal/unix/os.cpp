#include "vela/std/sys/pal/unix/os.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

// Through the C library when it has the function, else the raw system call.
extern "C" pid_t gettid() __attribute__((weak));

namespace vela::std::sys::pal::unix::os {

void write_all_raw(i32 fd, const void* buf, usize len) {
  const char* p = static_cast<const char*>(buf);
  while (len != 0) {
    usize chunk = len > static_cast<usize>(INT64_MAX) ? static_cast<usize>(INT64_MAX) : len;
    ssize_t n = ::write(fd, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n == 0) return;
    p += n;
    len -= static_cast<usize>(n);
  }
}

u64 gettid() {
  if (&::gettid != nullptr) return static_cast<u64>(::gettid());
  return static_cast<u64>(::syscall(SYS_gettid));
}

usize errno_address() {
  return reinterpret_cast<usize>(&errno);
}

void pause() {
  ::pause();
}

void exit(i32 code) {
  ::exit(code);
}

void abort_internal() {
  ::abort();
}

const char* getenv(const char* name) {
  return ::getenv(name);
}

}  // namespace vela::std::sys::pal::unix::os
