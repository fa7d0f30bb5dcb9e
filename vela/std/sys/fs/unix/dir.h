// Directories: listing one through the C library's directory stream, and creating one.
//
// A ReadDir and every DirEntry it hands out share one record (reference-counted) holding the
// open stream and the path given to read_dir, so entries stay usable after the ReadDir is
// gone and their metadata queries use the stream's descriptor: a DirEntry's metadata names
// the entry relative to the directory that was listed, even if that directory has been
// renamed meanwhile. Entry types come from d_type when the file system fills it, so a listing
// that only asks for types makes no call per entry.
//
// readdir64 reports its failures only through errno; nothing here retries EINTR (directory
// reads do not return it on Linux).
#pragma once

#include "vela/alloc/ffi/c_str.h"
#include "vela/alloc/sync/arc.h"
#include "vela/core/option/option.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/file_attr.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fs::unix {

// An open directory stream (the C library's DIR). Dropping it calls closedir; a failure other
// than EINTR panics with "unexpected error during closedir: " and the error's Debug form,
// since it can only mean the stream was corrupted.
class Dir {
 public:
  explicit Dir(void* stream) : stream_(stream) {}
  Dir(Dir&& o) noexcept : stream_(o.stream_) { o.stream_ = nullptr; }
  Dir& operator=(Dir&&) = delete;
  Dir(const Dir&) = delete;
  ~Dir() noexcept(false);

  void* stream() const { return stream_; }

 private:
  void* stream_;
};

// What a ReadDir and its entries share.
struct InnerReadDir {
  Dir dirp;
  path::PathBuf root;
};

class DirEntry {
 public:
  DirEntry(alloc::sync::Arc<InnerReadDir> dir, alloc::ffi::CString name, u64 ino, u8 d_type)
      : dir_(::std::move(dir)), name_(::std::move(name)), ino_(ino), d_type_(d_type) {}

  // The listed directory's path joined with the entry's name.
  path::PathBuf path() const { return dir_->root.as_path().join(file_name_ref()); }
  ffi::OsString file_name() const { return ffi::OsString::from(file_name_ref()); }
  ffi::OsStr file_name_ref() const {
    return ffi::OsStr::from_encoded_bytes_unchecked(name_.as_bytes());
  }
  u64 ino() const { return ino_; }
  // The entry itself, not what a symbolic link points to: statx (else fstatat64) of the name
  // relative to the stream's descriptor with AT_SYMLINK_NOFOLLOW.
  [[nodiscard]] io::Result<FileAttr> metadata() const;
  // From d_type without a call when the file system reports it, else from metadata().
  [[nodiscard]] io::Result<FileType> file_type() const;

 private:
  alloc::sync::Arc<InnerReadDir> dir_;
  alloc::ffi::CString name_;
  u64 ino_;
  u8 d_type_;
};

class ReadDir {
 public:
  explicit ReadDir(alloc::sync::Arc<InnerReadDir> inner) : inner_(::std::move(inner)) {}

  // The next entry ("." and ".." are skipped), the error that ended the listing, or nothing
  // at the end; after an error or the end, always nothing.
  Option<io::Result<DirEntry>> next();
  path::Path root() const { return inner_->root; }

 private:
  alloc::sync::Arc<InnerReadDir> inner_;
  bool end_of_stream_ = false;
};

// opendir of the path, with the path kept for the entries' paths.
[[nodiscard]] io::Result<ReadDir> readdir(path::Path path);

// mkdir with the given permission bits (reduced by the umask). Not retried.
io::Result<Unit> mkdir(path::Path path, u32 mode);

}  // namespace vela::std::sys::fs::unix
