/*
 * Opens files for reading and tests whether paths exist, lending the path to the C library as a
 * NUL-terminated string for the length of one callback.
 */
#include "vela/std/sys/fs/open_path.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fs::open_path {

using helpers::small_c_string::run_with_cstr;

io::Result<fd::unix::FileDesc> open_read_only(Str path) {
  return run_with_cstr(path.as_bytes(), [](core::ffi::CStr p) -> io::Result<fd::unix::FileDesc> {
    auto fd = pal::unix::cvt_r([&] { return ::open(p.as_ptr(), O_RDONLY | O_CLOEXEC); });
    if (fd.is_err()) return Err(::std::move(fd).error());
    return Ok(fd::unix::FileDesc::from_raw_fd(*fd));
  });
}

io::Result<bool> try_exists(Str path) {
  return run_with_cstr(path.as_bytes(), [](core::ffi::CStr p) -> io::Result<bool> {
    struct stat st;
    if (::stat(p.as_ptr(), &st) == 0) return Ok(true);
    const int err = errno;
    // Only ENOENT counts as absent. A path that runs through a regular file gives ENOTDIR, which
    // is returned as an error.
    if (err == ENOENT) return Ok(false);
    return Err(io::Error::from_raw_os_error(err));
  });
}

}  // namespace vela::std::sys::fs::open_path
