// What the file system says about a file: its attributes (FileAttr), the type and permission
// parts of its mode, and the calls that read them.
//
// Attributes come from statx when the kernel and the C library offer it (with the birth time
// it alone reports), else from the stat family. Which of the two works is learnt on the first
// failure and kept in STATX_SAVED_STATE, so in the steady state a query is one system call:
// a statx failure is told apart from a missing statx by one probe call (statx with a null
// buffer fails with EFAULT exactly when the call exists), and once statx is known to be
// missing or forbidden (ENOSYS, or EPERM from a sandbox) it is never called again.
//
// None of these calls retries EINTR (stat does not report it on Linux); each blocks only on
// the file system. Errors: ENOENT (NotFound), EACCES (PermissionDenied), ENOTDIR
// (NotADirectory), ELOOP (FilesystemLoop), ENAMETOOLONG (InvalidFilename).
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/time/system_time.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fs::unix {

// The type bits of a mode, as Linux defines them.
inline constexpr u32 S_TYPE_MASK = 0170000;
inline constexpr u32 S_SOCKET = 0140000;
inline constexpr u32 S_SYMLINK = 0120000;
inline constexpr u32 S_REGULAR = 0100000;
inline constexpr u32 S_BLOCK_DEVICE = 0060000;
inline constexpr u32 S_DIRECTORY = 0040000;
inline constexpr u32 S_CHAR_DEVICE = 0020000;
inline constexpr u32 S_FIFO = 0010000;

// The kind of file: the type bits of its mode.
class FileType {
 public:
  constexpr explicit FileType(u32 mode) : mode_(mode & S_TYPE_MASK) {}

  constexpr bool is(u32 type) const { return mode_ == type; }
  constexpr bool is_dir() const { return is(S_DIRECTORY); }
  constexpr bool is_file() const { return is(S_REGULAR); }
  constexpr bool is_symlink() const { return is(S_SYMLINK); }
  constexpr bool is_block_device() const { return is(S_BLOCK_DEVICE); }
  constexpr bool is_char_device() const { return is(S_CHAR_DEVICE); }
  constexpr bool is_fifo() const { return is(S_FIFO); }
  constexpr bool is_socket() const { return is(S_SOCKET); }
  constexpr u32 mode() const { return mode_; }

  friend constexpr bool operator==(FileType, FileType) = default;

 private:
  u32 mode_;
};

// The whole mode of a file, of which the permission bits are what callers change.
class FilePermissions {
 public:
  constexpr explicit FilePermissions(u32 mode) : mode_(mode) {}

  // No write bit (0o222) is set.
  constexpr bool readonly() const { return (mode_ & 0222) == 0; }
  // Clears or sets all three write bits.
  constexpr void set_readonly(bool readonly) {
    if (readonly)
      mode_ &= ~u32{0222};
    else
      mode_ |= 0222;
  }
  constexpr u32 mode() const { return mode_; }

  friend constexpr bool operator==(FilePermissions, FilePermissions) = default;

 private:
  u32 mode_;
};

// A mode for display: its Debug form is the octal value and, for the six file types that
// have a letter, the ten-character symbolic form: 0o100644 (-rw-r--r--), 0o41777 (drwxrwxrwt).
struct Mode {
  u32 mode;
};

// The fields only statx reports: which fields the kernel filled, and the birth time.
struct StatxExtraFields {
  u32 stx_mask;
  i64 btime_sec;
  u32 btime_nsec;
};

// The attributes of a file in the C library's stat layout (device numbers in its encoding),
// plus the statx-only fields when the record came from statx.
struct FileAttr {
  u64 dev;
  u64 ino;
  u64 nlink;
  u32 mode;
  u32 uid;
  u32 gid;
  u64 rdev;
  i64 size;
  i64 blksize;
  i64 blocks;
  i64 atime;
  i64 atime_nsec;
  i64 mtime;
  i64 mtime_nsec;
  i64 ctime;
  i64 ctime_nsec;
  Option<StatxExtraFields> statx_extra_fields;

  u64 len() const { return static_cast<u64>(size); }
  FilePermissions perm() const { return FilePermissions(mode); }
  FileType file_type() const { return FileType(mode); }

  // The times as SystemTime values. A nanosecond field outside 0..999999999 gives the static
  // error "invalid timestamp" (InvalidData).
  [[nodiscard]] io::Result<time::SystemTime> modified() const;
  [[nodiscard]] io::Result<time::SystemTime> accessed() const;
  // The birth time, which only statx reports: "creation time is not available for the
  // filesystem" when the file system did not fill it, "creation time is not available on this
  // platform currently" when the attributes came from the stat family (both Unsupported).
  [[nodiscard]] io::Result<time::SystemTime> created() const;
};

// What is known of statx: Unknown until a call tells, then Present or Unavailable for good.
enum StatxState : u8 { Unknown = 0, Present = 1, Unavailable = 2 };
extern Atomic<u8> STATX_SAVED_STATE;

// statx of `path` relative to `dirfd` with `flags` and every basic field plus the birth
// time: nothing when statx is known or found to be unavailable (the caller then uses the stat
// family), otherwise the attributes or the error.
Option<io::Result<FileAttr>> try_statx(i32 dirfd, const char* path, i32 flags);

// The attributes of the file `path` names, following symbolic links (statx, else stat64).
[[nodiscard]] io::Result<FileAttr> stat(path::Path path);
// The same without following a final symbolic link (statx with AT_SYMLINK_NOFOLLOW, else
// lstat64).
[[nodiscard]] io::Result<FileAttr> lstat(path::Path path);
// The attributes of an open descriptor (statx with AT_EMPTY_PATH, else fstat64).
[[nodiscard]] io::Result<FileAttr> fstat(i32 fd);
// The attributes of `name` in the directory open as `dirfd`, not following a symbolic link
// (statx, else fstatat64 with AT_SYMLINK_NOFOLLOW).
[[nodiscard]] io::Result<FileAttr> fstatat_nofollow(i32 dirfd, const char* name);

}  // namespace vela::std::sys::fs::unix

namespace vela::core::fmt {
// 0o100755 (-rwxr-xr-x)
template <>
struct Debug<::vela::std::sys::fs::unix::Mode> {
  static Result fmt(const ::vela::std::sys::fs::unix::Mode& m, Formatter& f);
};
// FilePermissions { mode: 0o100644 (-rw-r--r--) }
template <>
struct Debug<::vela::std::sys::fs::unix::FilePermissions> {
  static Result fmt(const ::vela::std::sys::fs::unix::FilePermissions& p, Formatter& f);
};
}  // namespace vela::core::fmt
