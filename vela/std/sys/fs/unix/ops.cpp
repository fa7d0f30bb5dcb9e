/*
 * Changes and queries file names through one POSIX or Linux call each, returning failures as
 * io::Error. A path passes through run_path_with_cstr, which lends the lambda a NUL-terminated
 * copy for just that call; two-path operations nest two such loans. The lambda itself turns a
 * failed return into an error, so errno is read before the copy is released, which could overwrite
 * it. readlink_c and canonicalize also carry text back, handing their bytes to path_from.
 */
#include "vela/std/sys/fs/unix/ops.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fs::unix {
namespace {

using core::ffi::CStr;
using helpers::run_path_with_cstr;
using pal::unix::cvt_r;
using pal::unix::cvt_unit;

// Runs `f` with both paths as C strings.
template <class F>
io::Result<Unit> with_two_paths(path::Path a, path::Path b, F f) {
  // The first copy stays alive while the second is made, so `f` sees both. A NUL in either path
  // returns before `f` runs. A 20-byte `a` and a 400-byte `b` put one copy on the stack and the
  // other on the heap.
  return run_path_with_cstr(
      a, [&](CStr ca) { return run_path_with_cstr(b, [&](CStr cb) { return f(ca, cb); }); });
}

// Takes over the buffer without checking the encoding: Unix names may hold bytes that are not
// UTF-8.
path::PathBuf path_from(::vela::alloc::vec::Vec<u8>&& bytes) {
  return path::PathBuf::from(ffi::OsString::from_encoded_bytes_unchecked(::std::move(bytes)));
}

}  // namespace

io::Result<Unit> unlink(path::Path path) {
  return run_path_with_cstr(path, [](CStr p) { return cvt_unit(::unlink(p.as_ptr())); });
}

io::Result<Unit> rmdir(path::Path path) {
  return run_path_with_cstr(path, [](CStr p) { return cvt_unit(::rmdir(p.as_ptr())); });
}

io::Result<Unit> rename(path::Path from, path::Path to) {
  return with_two_paths(from, to,
                        [](CStr a, CStr b) { return cvt_unit(::rename(a.as_ptr(), b.as_ptr())); });
}

io::Result<Unit> link(path::Path original, path::Path link) {
  return with_two_paths(original, link, [](CStr a, CStr b) {
    // POSIX leaves it to the system whether plain link() follows a symbolic link; linkat with
    // flags 0 settles it.
    return cvt_unit(::linkat(AT_FDCWD, a.as_ptr(), AT_FDCWD, b.as_ptr(), 0));
  });
}

io::Result<Unit> symlink(path::Path target, path::Path link) {
  return with_two_paths(target, link,
                        [](CStr a, CStr b) { return cvt_unit(::symlink(a.as_ptr(), b.as_ptr())); });
}

io::Result<path::PathBuf> readlink(path::Path path) {
  return run_path_with_cstr(path, [](CStr p) { return readlink_c(p.as_ptr()); });
}

io::Result<path::PathBuf> readlink_c(const char* path) {
  ::vela::alloc::vec::Vec<u8> buf = ::vela::alloc::vec::Vec<u8>::with_capacity(256);
  for (;;) {
    ssize_t n = ::readlink(path, reinterpret_cast<char*>(buf.data()), buf.capacity());
    if (n == -1) return Err(io::Error::last_os_error());
    // readlink adds no NUL and does not report cut text, so only a count below the capacity proves
    // the text complete. 255 bytes in 256 are accepted; exactly 256 cost another round. The
    // vector's length stays 0 until set_len, so each round overwrites from the start.
    if (static_cast<usize>(n) < buf.capacity()) {
      buf.set_len(static_cast<usize>(n));
      buf.shrink_to_fit();
      return Ok(path_from(::std::move(buf)));
    }
    // The text filled the buffer and may have been cut: try again with twice the room.
    buf.reserve(buf.capacity() + 1);
  }
}

io::Result<path::PathBuf> canonicalize(path::Path path) {
  return run_path_with_cstr(path, [](CStr p) -> io::Result<path::PathBuf> {
    // With a null buffer realpath returns malloc memory that this function must free; on failure
    // there is nothing to free.
    char* r = ::realpath(p.as_ptr(), nullptr);
    if (r == nullptr) return Err(io::Error::last_os_error());
    usize len = ::std::strlen(r);
    ::vela::alloc::vec::Vec<u8> bytes = ::vela::alloc::vec::Vec<u8>::with_capacity(len);
    if (len != 0) ::std::memcpy(bytes.data(), r, len);
    bytes.set_len(len);
    ::free(r);
    return Ok(path_from(::std::move(bytes)));
  });
}

io::Result<bool> exists(path::Path path) {
  io::Result<FileAttr> attr = stat(path);
  if (attr.is_ok()) return Ok(true);
  if (attr.error().kind() == io::ErrorKind::NotFound) return Ok(false);
  return Err(::std::move(attr).error());
}

io::Result<Unit> set_perm(path::Path path, FilePermissions perm) {
  return run_path_with_cstr(path, [&](CStr p) -> io::Result<Unit> {
    // cvt_r may run the lambda again, so it holds just the chmod call.
    io::Result<int> r = cvt_r([&] { return ::chmod(p.as_ptr(), perm.mode()); });
    VELA_IO_TRY(r);
    return Ok();
  });
}

io::Result<Unit> set_perm_nofollow(path::Path path, FilePermissions perm) {
  return run_path_with_cstr(path, [&](CStr p) -> io::Result<Unit> {
    io::Result<int> r =
        cvt_r([&] { return ::fchmodat(AT_FDCWD, p.as_ptr(), perm.mode(), AT_SYMLINK_NOFOLLOW); });
    VELA_IO_TRY(r);
    return Ok();
  });
}

io::Result<Unit> chown(path::Path path, u32 uid, u32 gid) {
  return run_path_with_cstr(path, [&](CStr p) { return cvt_unit(::chown(p.as_ptr(), uid, gid)); });
}

io::Result<Unit> fchown(i32 fd, u32 uid, u32 gid) {
  return cvt_unit(::fchown(fd, uid, gid));
}

io::Result<Unit> lchown(path::Path path, u32 uid, u32 gid) {
  return run_path_with_cstr(path, [&](CStr p) { return cvt_unit(::lchown(p.as_ptr(), uid, gid)); });
}

io::Result<Unit> chroot(path::Path dir) {
  // The working directory is left as it is; relative paths still start there.
  return run_path_with_cstr(dir, [](CStr p) { return cvt_unit(::chroot(p.as_ptr())); });
}

io::Result<Unit> mkfifo(path::Path path, u32 mode) {
  // The kernel clears the umask bits from `mode`: 0666 under umask 022 gives 0644.
  return run_path_with_cstr(path, [&](CStr p) { return cvt_unit(::mkfifo(p.as_ptr(), mode)); });
}

}  // namespace vela::std::sys::fs::unix
