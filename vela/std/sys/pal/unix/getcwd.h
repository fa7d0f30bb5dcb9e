// The current working directory, from the C library's getcwd.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/path/path.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::os {

// The absolute name of the current directory. The buffer starts at 512 bytes and doubles
// (by the vector growth rule, asking for one byte more than it holds) while getcwd reports
// ERANGE; any other failure is returned as the OS error (ENOENT when the directory has been
// removed, EACCES when a component cannot be read). Blocks only on the file system; getcwd
// does not fail with EINTR, so nothing is retried.
[[nodiscard]] io::Result<::vela::std::path::PathBuf> getcwd();

}  // namespace vela::std::sys::pal::unix::os
