// The descriptor calls that the owned and borrowed descriptor types make: close and
// duplication. Each is one C library call; neither retries EINTR.
#pragma once

#include "vela/std/io/error.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fd::unix {

// close(2), exactly once: never retried, because the descriptor is released even when the
// call reports EINTR, and a second close could hit a descriptor another thread has just
// opened. Errors: EBADF (Uncategorized), EIO, ENOSPC/EDQUOT from delayed writes on some file
// systems. Does not block on anything but the file system's final flush. Async-signal-safe.
io::Result<Unit> close(i32 fd);

// fcntl(fd, F_DUPFD_CLOEXEC, min): a duplicate numbered `min` or higher with close-on-exec
// set. Errors: EBADF, EINVAL, EMFILE (Uncategorized). Never blocks; EINTR is not possible.
// Async-signal-safe.
io::Result<i32> duplicate_cloexec(i32 fd, i32 min);

}  // namespace vela::std::sys::fd::unix
