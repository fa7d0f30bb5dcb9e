/*
 * Reads a file to its end into one growing vector, or asks stat whether a path exists. Both first
 * make a NUL-terminated copy of the path and return that step's error before any system call.
 */
#include "vela/std/sys/fs/small_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vela/alloc/string/string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fs::small_file {

namespace {

using pal::unix::cvt;
using pal::unix::cvt_r;

// `path` with a NUL appended, for the C library.
io::Result<alloc::string::String> c_path(Str path) {
  // The C library would stop at an inner NUL and act on a shorter, different path.
  for (u8 b : path.as_bytes())
    if (b == 0) return Err(io::Error::from_static_message(io::error::NUL_BYTE_IN_FILE_NAME));
  alloc::string::String s = alloc::string::String::with_capacity(path.len() + 1);
  s.push_str(path);
  s.push(U'\0');
  return Ok(::std::move(s));
}

}  // namespace

io::Result<alloc::vec::Vec<u8>> read(Str path) {
  auto c = c_path(path);
  if (c.is_err()) return Err(::std::move(c).error());
  auto fd = cvt_r([&] { return ::open(c->data(), O_RDONLY | O_CLOEXEC); });
  if (fd.is_err()) return Err(::std::move(fd).error());
  alloc::vec::Vec<u8> out;
  io::Result<alloc::vec::Vec<u8>> result = Ok(alloc::vec::Vec<u8>());
  for (;;) {
    // Spare room before every read ensures that a return of 0 means end of file and not a full
    // buffer.
    out.reserve(512);
    auto n = cvt_r([&] { return ::read(*fd, out.data() + out.len(), out.capacity() - out.len()); });
    if (n.is_err()) {
      // Leaves the loop instead of returning, so that the descriptor is still closed below.
      result = Err(::std::move(n).error());
      break;
    }
    if (*n == 0) {
      result = Ok(::std::move(out));
      break;
    }
    out.set_len(out.len() + static_cast<usize>(*n));
  }
  ::close(*fd);
  return result;
}

io::Result<bool> exists(Str path) {
  auto c = c_path(path);
  if (c.is_err()) return Err(::std::move(c).error());
  struct stat st;
  if (::stat(c->data(), &st) == 0) return Ok(true);
  const int err = errno;
  if (err == ENOENT || err == ENOTDIR) return Ok(false);
  return Err(io::Error::from_raw_os_error(err));
}

}  // namespace vela::std::sys::fs::small_file
