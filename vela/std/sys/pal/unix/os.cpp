#include "vela/std/sys/pal/unix/os.h"

#include <errno.h>
#include <gnu/libc-version.h>

#include <cstring>

#include "vela/alloc/string/from_utf8.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/str/from_str_impls.h"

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

Option<GlibcVersion> parse_glibc_version(Str text) {
  usize numbers[2];
  usize start = 0;
  for (usize part = 0; part < 2; ++part) {
    usize end = start;
    while (end < text.len() && text.byte(end) != '.') ++end;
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
