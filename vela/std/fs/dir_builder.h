// DirBuilder: creating a directory, or a whole chain of them.
//
//   fs::DirBuilder().recursive(true).mode(0750).create("out/logs/2024");
//
// A new builder creates one directory with the permission bits 0o777 (reduced by the umask).
// A recursive one creates every missing directory on the path and succeeds when the directory
// exists already, also when another process creates any of them at the same moment.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/types.h"

namespace vela::std::fs {

class DirBuilder {
 public:
  DirBuilder() = default;
  static DirBuilder new_() { return DirBuilder(); }

  DirBuilder& recursive(bool on) {
    recursive_ = on;
    return *this;
  }
  DirBuilder& mode(u32 mode) {
    mode_ = mode;
    return *this;
  }
  u32 get_mode() const { return mode_; }
  bool is_recursive() const { return recursive_; }

  // mkdir of the path, or of every missing directory on it when recursive.
  io::Result<Unit> create(path::Path path) const;
  // The recursive form whatever the flag says: an empty path succeeds at once; a mkdir that
  // fails because a parent is missing creates the parent first and tries again; a failure
  // with the directory present anyway (made meanwhile by someone else) is success; running
  // out of parents is "failed to create whole tree".
  io::Result<Unit> create_dir_all(path::Path path) const;

 private:
  u32 mode_ = 0777;
  bool recursive_ = false;
};

}  // namespace vela::std::fs

namespace vela::core::fmt {
// DirBuilder { mode: 511, recursive: false }
template <>
struct Debug<::vela::std::fs::DirBuilder> {
  static Result fmt(const ::vela::std::fs::DirBuilder& b, Formatter& f);
};
}  // namespace vela::core::fmt
