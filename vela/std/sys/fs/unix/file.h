// Open files: the options that say how to open one, and the operations on an open one.
//
// OpenOptions is checked before any system call: an option set that cannot be opened
// ("must specify at least one of read, write, or append access", or "creating or truncating a
// file requires write or append access") fails with InvalidInput without touching the file
// system. Every descriptor is opened close-on-exec.
//
// File owns one descriptor (FileDesc); each operation is one system call on it. EINTR is
// retried by open, ftruncate, fsync, fdatasync and fchmod, whose restart has no visible
// effect; everything else reports it (flock included, so a blocking lock can be interrupted).
#pragma once

#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/io/seek.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/fs/unix/file_attr.h"
#include "vela/std/time/system_time.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fs::unix {

struct OpenOptions {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;
  // Extra open flags; the access bits (O_ACCMODE) are ignored.
  i32 custom_flags = 0;
  // Permission bits of a created file, reduced by the umask in the kernel.
  u32 mode = 0666;

  // The access part of the open flags, or the InvalidInput error for a set that cannot open.
  [[nodiscard]] io::Result<i32> get_access_mode() const;
  // The creation part: O_CREAT, O_TRUNC, O_EXCL as asked, or the InvalidInput error.
  [[nodiscard]] io::Result<i32> get_creation_mode() const;
};

// New access and modification times; an absent one is left unchanged.
struct FileTimes {
  Option<time::SystemTime> accessed;
  Option<time::SystemTime> modified;
};

class File {
 public:
  explicit File(fd::unix::FileDesc fd) : fd_(static_cast<fd::unix::FileDesc&&>(fd)) {}

  // open64 of the path with the flags the options give (close-on-exec always), retried on
  // EINTR. The path is converted on the stack when shorter than 384 bytes.
  [[nodiscard]] static io::Result<File> open(path::Path path, const OpenOptions& opts);
  [[nodiscard]] static io::Result<File> open_c(const char* path, const OpenOptions& opts);

  [[nodiscard]] io::Result<FileAttr> file_attr() const;
  // fsync / fdatasync, retried on EINTR.
  io::Result<Unit> fsync() const;
  io::Result<Unit> datasync() const;
  // ftruncate64, retried on EINTR. A size above the largest signed 64-bit value fails first
  // with InvalidInput ("out of range integral type conversion attempted").
  io::Result<Unit> truncate(u64 size) const;
  // lseek64; a Start offset is passed as the same 64 bits.
  [[nodiscard]] io::Result<u64> seek(io::SeekFrom pos) const;
  [[nodiscard]] io::Result<u64> tell() const;
  // A close-on-exec duplicate numbered 3 or higher.
  [[nodiscard]] io::Result<File> duplicate() const;
  // fchmod, retried on EINTR.
  io::Result<Unit> set_permissions(FilePermissions perm) const;
  // futimens; an absent time is passed as UTIME_OMIT.
  io::Result<Unit> set_times(const FileTimes& times) const;

  // flock: exclusive, shared, the non-blocking forms of both (EWOULDBLOCK when another open
  // file description holds a conflicting lock), and release. Not retried.
  io::Result<Unit> lock() const;
  io::Result<Unit> lock_shared() const;
  io::Result<Unit> try_lock() const;
  io::Result<Unit> try_lock_shared() const;
  io::Result<Unit> unlock() const;

  // What Debug shows: the path the descriptor is open on (readlink of /proc/self/fd/N), and
  // the access mode (fcntl F_GETFL & O_ACCMODE: 0 read, 1 write, 2 both, else none).
  Option<path::PathBuf> debug_path() const;
  struct Access {
    bool read, write;
  };
  Option<Access> debug_access() const;

  const fd::unix::FileDesc& as_inner() const { return fd_; }
  fd::unix::FileDesc into_inner() && { return static_cast<fd::unix::FileDesc&&>(fd_); }
  i32 as_raw_fd() const { return fd_.as_raw_fd(); }

 private:
  fd::unix::FileDesc fd_;
};

}  // namespace vela::std::sys::fs::unix
