#include "vela/std/sys/fs/open_path.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "vela/alloc/string/string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fs::open_path {

namespace {

// `path` with a NUL appended, for the C library.
io::Result<::vela::alloc::string::String> c_path(Str path) {
  for (u8 b : path.as_bytes())
    if (b == 0) return Err(io::Error::from_static_message(io::error::NUL_BYTE_IN_FILE_NAME));
  ::vela::alloc::string::String s = ::vela::alloc::string::String::with_capacity(path.len() + 1);
  s.push_str(path);
  s.push(U'\0');
  return Ok(::std::move(s));
}

}  // namespace

io::Result<fd::unix::FileDesc> open_read_only(Str path) {
  auto c = c_path(path);
  if (c.is_err()) return Err(::std::move(c).error());
  auto fd = pal::unix::cvt_r([&] { return ::open(c->data(), O_RDONLY | O_CLOEXEC); });
  if (fd.is_err()) return Err(::std::move(fd).error());
  return Ok(fd::unix::FileDesc::from_raw_fd(*fd));
}

io::Result<bool> try_exists(Str path) {
  auto c = c_path(path);
  if (c.is_err()) return Err(::std::move(c).error());
  struct stat st;
  if (::stat(c->data(), &st) == 0) return Ok(true);
  const int err = errno;
  if (err == ENOENT) return Ok(false);
  return Err(io::Error::from_raw_os_error(err));
}

}  // namespace vela::std::sys::fs::open_path
