// The calling thread's errno and the C library's text for an error code.
#pragma once

#include "vela/alloc/string/string.h"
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

// The calling thread's operating-system id: the C library's gettid where it has one, else the
// raw system call. Never fails.
u64 gettid();

// The address of the calling thread's errno variable: stable for the thread's life and
// available in every context, signal handlers included, so it identifies the thread.
usize errno_address();

// Sleeps until a signal handler runs (pause); always returns.
void pause();

// The value of `name` in the C environment, or null. The text lives in the environment
// itself: the caller reads or copies it at once, before anything can change the environment.
const char* getenv(const char* name);

}  // namespace vela::std::sys::pal::unix::os
