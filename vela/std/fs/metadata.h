// Metadata, FileType, Permissions and FileTimes: what a file is and how to change its mode and
// times.
//
//   io::Result<fs::Metadata> m = fs::metadata("notes.txt");
//   if (m.is_ok() && m->is_file()) vela::println("{} bytes, {:?}", m->len(), m->permissions());
//
// Metadata is a snapshot taken by one statx (or stat) call; it does not follow later changes.
// The raw Unix fields (dev, ino, uid, times in seconds and nanoseconds, ...) are members too.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/sys/fs/unix/file.h"
#include "vela/std/sys/fs/unix/file_attr.h"
#include "vela/std/time/system_time.h"
#include "vela/types.h"

namespace vela::std::fs {

class FileType {
 public:
  constexpr explicit FileType(sys::fs::unix::FileType inner) : inner_(inner) {}

  constexpr bool is_dir() const { return inner_.is_dir(); }
  constexpr bool is_file() const { return inner_.is_file(); }
  constexpr bool is_symlink() const { return inner_.is_symlink(); }
  constexpr bool is_block_device() const { return inner_.is_block_device(); }
  constexpr bool is_char_device() const { return inner_.is_char_device(); }
  constexpr bool is_fifo() const { return inner_.is_fifo(); }
  constexpr bool is_socket() const { return inner_.is_socket(); }
  constexpr sys::fs::unix::FileType as_inner() const { return inner_; }

  friend constexpr bool operator==(FileType, FileType) = default;

 private:
  sys::fs::unix::FileType inner_;
};

class Permissions {
 public:
  constexpr explicit Permissions(sys::fs::unix::FilePermissions inner) : inner_(inner) {}
  // The whole mode, permission bits and all.
  static constexpr Permissions from_mode(u32 mode) {
    return Permissions(sys::fs::unix::FilePermissions(mode));
  }

  // No write bit is set (for anyone: the owner may still be unable to write when it is).
  constexpr bool readonly() const { return inner_.readonly(); }
  // Clears or sets the write bits of owner, group and others.
  constexpr void set_readonly(bool readonly) { inner_.set_readonly(readonly); }
  constexpr u32 mode() const { return inner_.mode(); }
  constexpr void set_mode(u32 mode) { inner_ = sys::fs::unix::FilePermissions(mode); }
  constexpr sys::fs::unix::FilePermissions as_inner() const { return inner_; }

  friend constexpr bool operator==(Permissions, Permissions) = default;

 private:
  sys::fs::unix::FilePermissions inner_;
};

class Metadata {
 public:
  explicit Metadata(const sys::fs::unix::FileAttr& attr) : attr_(attr) {}

  FileType file_type() const { return FileType(attr_.file_type()); }
  bool is_dir() const { return attr_.file_type().is_dir(); }
  bool is_file() const { return attr_.file_type().is_file(); }
  bool is_symlink() const { return attr_.file_type().is_symlink(); }
  u64 len() const { return attr_.len(); }
  Permissions permissions() const { return Permissions(attr_.perm()); }
  // "invalid timestamp" (InvalidData) for a nanosecond field out of range.
  [[nodiscard]] io::Result<time::SystemTime> modified() const { return attr_.modified(); }
  [[nodiscard]] io::Result<time::SystemTime> accessed() const { return attr_.accessed(); }
  // Unsupported when the file system or the way the metadata was read has no birth time.
  [[nodiscard]] io::Result<time::SystemTime> created() const { return attr_.created(); }

  u64 dev() const { return attr_.dev; }
  u64 ino() const { return attr_.ino; }
  u32 mode() const { return attr_.mode; }
  u64 nlink() const { return attr_.nlink; }
  u32 uid() const { return attr_.uid; }
  u32 gid() const { return attr_.gid; }
  u64 rdev() const { return attr_.rdev; }
  u64 size() const { return attr_.len(); }
  i64 atime() const { return attr_.atime; }
  i64 atime_nsec() const { return attr_.atime_nsec; }
  i64 mtime() const { return attr_.mtime; }
  i64 mtime_nsec() const { return attr_.mtime_nsec; }
  i64 ctime() const { return attr_.ctime; }
  i64 ctime_nsec() const { return attr_.ctime_nsec; }
  u64 blksize() const { return static_cast<u64>(attr_.blksize); }
  u64 blocks() const { return static_cast<u64>(attr_.blocks); }

  const sys::fs::unix::FileAttr& as_inner() const { return attr_; }

 private:
  sys::fs::unix::FileAttr attr_;
};

// Times to set on a file; a time not set is left as it is.
class FileTimes {
 public:
  constexpr FileTimes() = default;
  static constexpr FileTimes new_() { return FileTimes(); }

  FileTimes& set_accessed(time::SystemTime t) {
    inner_.accessed = t;
    return *this;
  }
  FileTimes& set_modified(time::SystemTime t) {
    inner_.modified = t;
    return *this;
  }
  const sys::fs::unix::FileTimes& as_inner() const { return inner_; }

 private:
  sys::fs::unix::FileTimes inner_;
};

}  // namespace vela::std::fs

namespace vela::core::fmt {
// FileType { is_file: true, is_dir: false, is_symlink: false, .. }
template <>
struct Debug<::vela::std::fs::FileType> {
  static Result fmt(const ::vela::std::fs::FileType& t, Formatter& f);
};
// Permissions(FilePermissions { mode: 0o100644 (-rw-r--r--) })
template <>
struct Debug<::vela::std::fs::Permissions> {
  static Result fmt(const ::vela::std::fs::Permissions& p, Formatter& f);
};
// Metadata { file_type: .., permissions: .., len: 5, modified: SystemTime { .. }, accessed: ..,
// created: .., .. }, each time only when it can be had.
template <>
struct Debug<::vela::std::fs::Metadata> {
  static Result fmt(const ::vela::std::fs::Metadata& m, Formatter& f);
};
// FileTimes { accessed: None, modified: Some(SystemTime { .. }) }
template <>
struct Debug<::vela::std::fs::FileTimes> {
  static Result fmt(const ::vela::std::fs::FileTimes& t, Formatter& f);
};
}  // namespace vela::core::fmt
