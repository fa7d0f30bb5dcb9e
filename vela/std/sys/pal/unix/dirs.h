// The directories the process lives in: changing the current one, the home and temporary
// directories, and the running executable.
#pragma once

#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::os {

// chdir of the path. Not retried (chdir does not report EINTR). ENOENT, ENOTDIR, EACCES.
io::Result<Unit> chdir(::vela::std::path::Path path);

// HOME when it is set and not empty; otherwise the home directory of the real user id in the
// password database (getpwuid_r, once, with a buffer of sysconf(_SC_GETPW_R_SIZE_MAX) bytes
// or 512 when that is unknown); nothing when neither says. The lookup may read files or ask a
// name service, and blocks on them.
Option<::vela::std::path::PathBuf> home_dir();

// TMPDIR when it is set, even when it is empty; otherwise "/tmp".
::vela::std::path::PathBuf temp_dir();

// The running executable: the target of /proc/self/exe (read with a growing buffer). Without
// /proc: "no /proc/self/exe available. Is /proc mounted?" (Uncategorized).
[[nodiscard]] io::Result<::vela::std::path::PathBuf> current_exe();

}  // namespace vela::std::sys::pal::unix::os
