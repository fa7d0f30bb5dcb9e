// Paths from and about the environment: PATH-like lists, the current, home and temporary
// directories, and the running executable.
//
//   for (const PathBuf& dir : env::split_paths(*env::var_os("PATH"))) ...
//   io::Result<OsString> joined = env::join_paths(dirs);   // fails on a ':' inside one
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/iter_cursor.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

namespace vela::std::env {

// The separator of PATH-like lists.
inline constexpr u8 PATH_SEPARATOR = ':';

// The pieces of a PATH-like value split at every ':'. Every piece is a path, empty ones
// included: "a::b:" gives a, "", b, "". An empty value gives one empty path.
class SplitPaths : public core::str::iter::RangeFor<SplitPaths> {
 public:
  explicit SplitPaths(ffi::OsStr value) : rest_(value.as_encoded_bytes()) {}
  Option<path::PathBuf> next();

 private:
  Slice<u8> rest_;
  bool done_ = false;
};

[[nodiscard]] inline SplitPaths split_paths(ffi::OsStr value) {
  return SplitPaths(value);
}

// A path to join held the separator. Display: "path segment contains separator `:`".
struct JoinPathsError {
  friend constexpr bool operator==(JoinPathsError, JoinPathsError) = default;
};

// The paths joined with ':' between them, or JoinPathsError when one of them holds a ':'.
// Takes any range whose items convert to a Path (PathBuf, Str, OsString, ...).
template <class Range>
[[nodiscard]] core::result::Result<ffi::OsString, JoinPathsError> join_paths(const Range& paths) {
  ffi::OsString joined;
  bool first = true;
  for (const auto& item : paths) {
    path::Path p(item);
    Slice<u8> bytes = p.as_encoded_bytes();
    for (u8 b : bytes)
      if (b == PATH_SEPARATOR) return core::result::Err(JoinPathsError{});
    if (!first) joined.push(ffi::OsStr(":"));
    joined.push(p.as_os_str());
    first = false;
  }
  return core::result::Ok(::std::move(joined));
}

// getcwd, with a buffer that grows from 512 bytes as needed.
[[nodiscard]] io::Result<path::PathBuf> current_dir();
// chdir.
io::Result<Unit> set_current_dir(path::Path path);
// HOME when set and not empty, else the password database's entry for this user.
[[nodiscard]] Option<path::PathBuf> home_dir();
// TMPDIR when set (even empty), else "/tmp". The directory is not checked to exist.
[[nodiscard]] path::PathBuf temp_dir();
// The path of the running program, from /proc/self/exe (the program may have been moved or
// deleted since it started; the path is what the kernel reports).
[[nodiscard]] io::Result<path::PathBuf> current_exe();

}  // namespace vela::std::env

namespace vela::core::fmt {
template <>
struct Display<::vela::std::env::JoinPathsError> {
  static Result fmt(const ::vela::std::env::JoinPathsError& e, Formatter& f);
};
// JoinPathsError { .. }
template <>
struct Debug<::vela::std::env::JoinPathsError> {
  static Result fmt(const ::vela::std::env::JoinPathsError& e, Formatter& f);
};
}  // namespace vela::core::fmt
