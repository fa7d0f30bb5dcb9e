// Opening a file by path for reading, and whether a path exists: what the CPU count needs of
// the file system to read /proc and the cgroup files.
//
// STAND-IN, to be replaced by the library's File::open and Path::try_exists once the file
// system layer exists.
#pragma once

#include "vela/core/str/str.h"
#include "vela/std/io/error.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/types.h"

namespace vela::std::sys::fs::open_path {

// The file at `path`, opened read-only and close-on-exec (open retried on EINTR). A path with
// a NUL byte is the InvalidInput error "file name contained an unexpected NUL byte".
[[nodiscard]] io::Result<fd::unix::FileDesc> open_read_only(Str path);

// Whether something exists at `path` (stat, following symbolic links): Ok(false) when the
// path or one of its directories is missing, an error when existence cannot be told.
[[nodiscard]] io::Result<bool> try_exists(Str path);

}  // namespace vela::std::sys::fs::open_path
