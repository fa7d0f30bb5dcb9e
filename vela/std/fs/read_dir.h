// ReadDir and DirEntry: the entries of a directory, in the order the file system keeps them.
//
//   for (io::Result<fs::DirEntry>& e : *fs::read_dir(dir)) {
//     if (e.is_err()) break;            // the error that ended the listing
//     vela::println("{}", e->path().display());
//   }
//
// "." and ".." are not listed. An entry's file type comes from the directory listing itself
// when the file system provides it; its metadata describes the entry, not what a symbolic
// link points to. Entries remain valid after the ReadDir is gone.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/fs/metadata.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/dir.h"
#include "vela/types.h"

namespace vela::std::fs {

class DirEntry {
 public:
  explicit DirEntry(sys::fs::unix::DirEntry inner) : inner_(::std::move(inner)) {}
  DirEntry(::vela::alloc::sync::Arc<sys::fs::unix::InnerReadDir> dir,
           const sys::fs::unix::RawEntry& raw)
      : inner_(::std::move(dir), raw) {}

  // The directory given to read_dir joined with the entry's name.
  path::PathBuf path() const { return inner_.path(); }
  ffi::OsString file_name() const { return inner_.file_name(); }
  // The name without a copy; valid while the entry lives.
  ffi::OsStr file_name_ref() const { return inner_.file_name_ref(); }
  u64 ino() const { return inner_.ino(); }
  [[nodiscard]] io::Result<Metadata> metadata() const;
  [[nodiscard]] io::Result<FileType> file_type() const;

 private:
  sys::fs::unix::DirEntry inner_;
};

class ReadDir;

// The range-for position over a ReadDir: each step is one `next`.
class ReadDirCursor {
 public:
  struct End {};
  io::Result<DirEntry>& operator*() { return *current_; }
  io::Result<DirEntry>* operator->() { return current_.as_ptr(); }
  ReadDirCursor& operator++();
  bool operator!=(End) const { return current_.is_some(); }

 private:
  friend class ReadDir;
  explicit ReadDirCursor(ReadDir* dir);
  ReadDir* dir_;
  Option<io::Result<DirEntry>> current_;
};

class ReadDir {
 public:
  explicit ReadDir(sys::fs::unix::ReadDir inner) : inner_(::std::move(inner)) {}

  // The next entry, the error that ended the listing (after which there is nothing more), or
  // nothing at the end.
  Option<io::Result<DirEntry>> next();
  path::Path root() const { return inner_.root(); }

  ReadDirCursor begin() { return ReadDirCursor(this); }
  ReadDirCursor::End end() { return {}; }

 private:
  sys::fs::unix::ReadDir inner_;
};

inline ReadDirCursor::ReadDirCursor(ReadDir* dir) : dir_(dir), current_(dir->next()) {}
inline ReadDirCursor& ReadDirCursor::operator++() {
  current_ = dir_->next();
  return *this;
}

// The entries of the directory at `path` (opendir).
[[nodiscard]] io::Result<ReadDir> read_dir(path::Path path);

}  // namespace vela::std::fs

namespace vela::core::fmt {
// DirEntry("/tmp/dir/name")
template <>
struct Debug<::vela::std::fs::DirEntry> {
  static Result fmt(const ::vela::std::fs::DirEntry& e, Formatter& f);
};
// ReadDir("/tmp/dir")
template <>
struct Debug<::vela::std::fs::ReadDir> {
  static Result fmt(const ::vela::std::fs::ReadDir& d, Formatter& f);
};
}  // namespace vela::core::fmt
