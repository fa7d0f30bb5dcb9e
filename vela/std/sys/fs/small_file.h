// Whole small files by path, and whether a path exists: what the CPU count needs of the file
// system to read /proc and the cgroup files.
//
// STAND-IN, to be replaced by the library's File and buffered readers (and Path::try_exists)
// once those exist: it opens, reads and stats through the C library directly.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/std/io/error.h"
#include "vela/str.h"
#include "vela/types.h"

namespace vela::std::sys::fs::small_file {

// The whole content of the file at `path` (opened read-only and close-on-exec; reads retried
// on EINTR). A path with a NUL byte is the InvalidInput error "file name contained an
// unexpected NUL byte".
[[nodiscard]] io::Result<alloc::vec::Vec<u8>> read(Str path);

// Whether something exists at `path` (stat, following symbolic links): Ok(false) when the
// path or one of its directories is missing, an error when existence cannot be told.
[[nodiscard]] io::Result<bool> exists(Str path);

}  // namespace vela::std::sys::fs::small_file
