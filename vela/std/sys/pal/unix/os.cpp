/*
 * Thin wrappers over C library and kernel calls for errno, error text, raw output, thread identity
 * and ending the process. They keep no state of their own and can be called in any order.
 * glibc_version only fetches the text; parse_glibc_version does the reading.
 */
#include "vela/std/sys/pal/unix/os.h"

#include <errno.h>
#include <gnu/libc-version.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "vela/alloc/string/from_utf8.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/str/from_str_impls.h"

// The XSI form of strerror_r, which writes into the buffer and returns 0 or an error number.
extern "C" int __xpg_strerror_r(int errnum, char* buf, ::std::size_t buflen);

// Through the C library when it has the function, else the raw system call.
extern "C" pid_t gettid() __attribute__((weak));

namespace vela::std::sys::pal::unix::os {

i32 errno_() {
  return *__errno_location();
}

void set_errno(i32 value) {
  *__errno_location() = value;
}

::vela::alloc::string::String error_string(i32 code) {
  char buf[128] = {};
  if (__xpg_strerror_r(code, buf, sizeof buf) < 0) core::panicking::panic("strerror_r failure");
  Slice<u8> text(reinterpret_cast<const u8*>(buf), ::std::strlen(buf));
  return ::vela::alloc::string::from_utf8_lossy(text).into_owned();
}

void write_all_raw(i32 fd, const void* buf, usize len) {
  const char* p = static_cast<const char*>(buf);
  while (len != 0) {
    // write reports its count as a signed value, so a larger request could not be answered
    // exactly.
    usize chunk = len > static_cast<usize>(INT64_MAX) ? static_cast<usize>(INT64_MAX) : len;
    ssize_t n = ::write(fd, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Without this stop, len would never shrink and the loop would spin.
    if (n == 0) return;
    // After 60 of 100 bytes, the next call starts at byte 60 with 40 left.
    p += n;
    len -= static_cast<usize>(n);
  }
}

u64 gettid() {
  // The weak symbol's address is null when the C library lacks the function. The leading :: keeps
  // this from calling itself.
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

Option<GlibcVersion> parse_glibc_version(Str text) {
  usize numbers[2];
  usize start = 0;
  for (usize part = 0; part < 2; ++part) {
    usize end = start;
    while (end < text.len() && text.byte(end) != '.') ++end;
    // "2" ends here: start would otherwise pass the end of the text before the unchecked slice.
    // "2.31.5" gives 2 and 31, the rest unread.
    if (part == 0 && end == text.len()) return None;
    auto n = vela::parse<usize>(text.unchecked_slice(start, end));
    if (n.is_err()) return None;
    numbers[part] = *n;
    start = end + 1;
  }
  return GlibcVersion{numbers[0], numbers[1]};
}

Option<GlibcVersion> glibc_version() {
  const char* text = ::gnu_get_libc_version();
  if (text == nullptr) return None;
  return parse_glibc_version(Str(text));
}

}  // namespace vela::std::sys::pal::unix::os
