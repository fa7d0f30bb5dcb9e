/*
 * Answers questions about the process's directories from the environment, the password database
 * and /proc, and changes the current directory. Environment variables are consulted first, with a
 * fallback when they give no usable answer.
 */
#include "vela/std/sys/pal/unix/dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "vela/std/sys/env/unix.h"
#include "vela/std/sys/fs/unix/ops.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::pal::unix::os {
namespace {

using ::vela::std::path::PathBuf;

// The password database's home directory for the real user id.
Option<PathBuf> home_from_passwd() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no fixed limit to offer, hence the signed test before the cast.
  usize amt = size < 0 ? 512 : static_cast<usize>(size);
  ::vela::alloc::vec::Vec<u8> buf = ::vela::alloc::vec::Vec<u8>::with_capacity(amt);
  struct passwd pw;
  struct passwd* result = nullptr;
  int r =
      ::getpwuid_r(::getuid(), &pw, reinterpret_cast<char*>(buf.data()), buf.capacity(), &result);
  // A user without an entry yields r == 0 with a null result, so both must be checked; a lookup
  // error also becomes None.
  if (r != 0 || result == nullptr || pw.pw_dir == nullptr) return None;
  usize len = ::std::strlen(pw.pw_dir);
  // pw_dir points into buf, which is freed on return, so the path has to be built before then.
  return Some(PathBuf::from(ffi::OsString::from(ffi::OsStr::from_encoded_bytes_unchecked(
      Slice<u8>(reinterpret_cast<const u8*>(pw.pw_dir), len)))));
}

}  // namespace

io::Result<Unit> chdir(::vela::std::path::Path path) {
  return helpers::run_path_with_cstr(
      path, [](core::ffi::CStr p) { return cvt_unit(::chdir(p.as_ptr())); });
}

Option<PathBuf> home_dir() {
  Option<ffi::OsString> home = env::unix::getenv("HOME");
  if (home.is_some() && !home->is_empty()) return Some(PathBuf::from(::std::move(*home)));
  return home_from_passwd();
}

PathBuf temp_dir() {
  Option<ffi::OsString> dir = env::unix::getenv("TMPDIR");
  if (dir.is_some()) return PathBuf::from(::std::move(*dir));
  return PathBuf::from(::vela::std::path::Path("/tmp"));
}

io::Result<PathBuf> current_exe() {
  io::Result<PathBuf> exe = fs::unix::readlink_c("/proc/self/exe");
  // Only a missing link gets the clearer message; other errors, such as a refused permission, pass
  // through unchanged.
  if (exe.is_err() && exe.error().kind() == io::ErrorKind::NotFound)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::Uncategorized,
                                   "no /proc/self/exe available. Is /proc mounted?"));
  return exe;
}

}  // namespace vela::std::sys::pal::unix::os
