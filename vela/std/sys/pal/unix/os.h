// The calling thread's errno and the C library's text for an error code.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/option/option.h"
#include "vela/str.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::os {

// The calling thread's error number, read through the C library's __errno_location. (The name
// takes a trailing underscore because the C library defines `errno` as a macro.)
i32 errno_();
// Sets it, for calls whose failure is only visible as a changed errno.
void set_errno(i32 value);

// The C library's text for `code` (XSI strerror_r into a 128-byte buffer), decoded as UTF-8
// the lossy way. A failing strerror_r panics with "strerror_r failure". Thread-safe: the text
// is written into the caller's buffer.
alloc::string::String error_string(i32 code);

// The C library's version as major and minor number.
struct GlibcVersion {
  usize major;
  usize minor;
};
// gnu_get_libc_version() read as "major.minor[.anything]"; none when it cannot be read.
[[nodiscard]] Option<GlibcVersion> glibc_version();
// The reading of such a text: the first two '.'-separated parts as decimal numbers.
[[nodiscard]] Option<GlibcVersion> parse_glibc_version(Str text);

}  // namespace vela::std::sys::pal::unix::os
