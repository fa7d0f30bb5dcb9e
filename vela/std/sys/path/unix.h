// Making a path absolute the Unix way: lexically, against the current directory.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/path/path.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::path::unix {

// A relative path is joined to the current directory (whose error is returned); an absolute
// one is rebuilt from its components. A leading "." is dropped, "." inside is dropped as the
// parser drops it, ".." is kept (resolving it would need the file system), a trailing "/" is
// kept, and exactly two leading slashes stay two (POSIX leaves their meaning to the system),
// while three or more become one. The empty path gives the current directory.
[[nodiscard]] io::Result<std::path::PathBuf> absolute(std::path::Path path);

}  // namespace vela::std::sys::path::unix
