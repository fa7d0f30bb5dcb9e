// OpenOptions: how to open a file.
//
//   auto f = fs::OpenOptions().append(true).create(true).open("log.txt");
//
// Nothing is set at first (read, write, append, truncate, create, create_new all false) and a
// created file gets the permission bits 0o666, reduced by the umask. The combination is
// checked before any system call: no access at all fails with "must specify at least one of
// read, write, or append access"; creating or truncating without write or append access, or
// truncating in append mode (without create_new), fails with "creating or truncating a file
// requires write or append access" (both InvalidInput). create_new wins over create and
// truncate: the file must not exist yet (AlreadyExists otherwise).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/file.h"
#include "vela/types.h"

namespace vela::std::fs {

class File;

class OpenOptions {
 public:
  OpenOptions() = default;
  static OpenOptions new_() { return OpenOptions(); }

  OpenOptions& read(bool on) {
    inner_.read = on;
    return *this;
  }
  OpenOptions& write(bool on) {
    inner_.write = on;
    return *this;
  }
  OpenOptions& append(bool on) {
    inner_.append = on;
    return *this;
  }
  OpenOptions& truncate(bool on) {
    inner_.truncate = on;
    return *this;
  }
  OpenOptions& create(bool on) {
    inner_.create = on;
    return *this;
  }
  OpenOptions& create_new(bool on) {
    inner_.create_new = on;
    return *this;
  }
  // Extra open flags (O_NOFOLLOW, O_NONBLOCK, ...); the access bits are ignored.
  OpenOptions& custom_flags(i32 flags) {
    inner_.custom_flags = flags;
    return *this;
  }
  // Permission bits of a file this open creates.
  OpenOptions& mode(u32 mode) {
    inner_.mode = mode;
    return *this;
  }

  [[nodiscard]] io::Result<File> open(path::Path path) const;
  const sys::fs::unix::OpenOptions& as_inner() const { return inner_; }

 private:
  sys::fs::unix::OpenOptions inner_;
};

}  // namespace vela::std::fs

namespace vela::core::fmt {
// OpenOptions { read: true, write: false, append: false, truncate: false, create: false,
// create_new: false, custom_flags: 0, mode: 438 }
template <>
struct Debug<::vela::std::fs::OpenOptions> {
  static Result fmt(const ::vela::std::fs::OpenOptions& o, Formatter& f);
};
}  // namespace vela::core::fmt

// OpenOptions::open returns a File: the type is complete for whoever includes this header.
#include "vela/std/fs/file.h"
