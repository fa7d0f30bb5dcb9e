/*
 * Cuts PATH-like values into pieces on demand and passes the process directory calls on to the
 * Unix layer. SplitPaths keeps a view of the unread bytes, so the value being split must outlive
 * it. Each next() takes the bytes before the first separator and moves the view past it.
 */
#include "vela/std/env/paths.h"

#include <cstring>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/std/sys/pal/unix/dirs.h"
#include "vela/std/sys/pal/unix/getcwd.h"

namespace vela::std::env {

Option<path::PathBuf> SplitPaths::next() {
  if (done_) return None;
  // memchr needs a valid pointer even for a length of zero, so an empty rest skips it.
  const void* sep =
      rest_.is_empty() ? nullptr : ::std::memchr(rest_.data(), PATH_SEPARATOR, rest_.len());
  usize len =
      sep == nullptr ? rest_.len() : static_cast<usize>(static_cast<const u8*>(sep) - rest_.data());
  path::PathBuf piece = path::PathBuf::from(
      path::Path(ffi::OsStr::from_encoded_bytes_unchecked(Slice<u8>(rest_.data(), len))));
  // The flag marks the end, not an empty rest: after "a" is taken from "a:" nothing is left, yet
  // one empty piece is still due.
  if (sep == nullptr) {
    done_ = true;
    rest_ = Slice<u8>();
  } else {
    rest_ = Slice<u8>(rest_.data() + len + 1, rest_.len() - len - 1);
  }
  return piece;
}

io::Result<path::PathBuf> current_dir() {
  return sys::pal::unix::os::getcwd();
}

io::Result<Unit> set_current_dir(path::Path path) {
  return sys::pal::unix::os::chdir(path);
}

Option<path::PathBuf> home_dir() {
  return sys::pal::unix::os::home_dir();
}

path::PathBuf temp_dir() {
  return sys::pal::unix::os::temp_dir();
}

io::Result<path::PathBuf> current_exe() {
  return sys::pal::unix::os::current_exe();
}

}  // namespace vela::std::env

namespace vela::core::fmt {

Result Display<::vela::std::env::JoinPathsError>::fmt(const ::vela::std::env::JoinPathsError&,
                                                      Formatter& f) {
  return vela::write(f, "path segment contains separator `{}`",
                     static_cast<char32_t>(::vela::std::env::PATH_SEPARATOR));
}

Result Debug<::vela::std::env::JoinPathsError>::fmt(const ::vela::std::env::JoinPathsError&,
                                                    Formatter& f) {
  return f.debug_struct("JoinPathsError").finish_non_exhaustive();
}

}  // namespace vela::core::fmt
