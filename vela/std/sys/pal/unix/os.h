// Process-level operating-system calls of the portable runtime: the calling thread's errno and
// the C library's text for an error code; the fatal-path writer, the thread's identities,
// waiting, ending the process and reading the C environment.
//
// One small function per call; each says whether it retries EINTR. None leaves errno for its
// caller to read: what a caller needs to know comes back as the return value.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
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
::vela::alloc::string::String error_string(i32 code);

// Writes the `len` bytes at `buf` to descriptor `fd` with plain `write` calls (no stream
// object, no lock, no allocation): each call at most the largest signed 64-bit length,
// retried on EINTR, continued after partial writes. A write that returns 0 or fails otherwise
// ends the attempt; the fatal paths that use this have nowhere to report it, so it returns
// nothing. Safe in a signal handler and after fork.
void write_all_raw(i32 fd, const void* buf, usize len);

// The calling thread's operating-system id: the C library's gettid where it has one, else the
// raw system call. Never fails.
u64 gettid();

// The address of the calling thread's errno variable: stable for the thread's life and
// available in every context, signal handlers included, so it identifies the thread.
usize errno_address();

// Sleeps until a signal handler runs (pause); always returns.
void pause();

// The C library's exit: runs its exit handlers, flushes its streams and ends the process.
[[noreturn]] void exit(i32 code);

// The C library's abort: SIGABRT now, nothing flushed.
[[noreturn]] void abort_internal();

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
