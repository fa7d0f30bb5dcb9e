// Directories: listing, building, and the name operations that forward to the system layer.
#include "vela/std/sys/fs/unix/dir.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/std/fs/fs.h"
#include "vela/std/sys/fs/unix/ops.h"

namespace vela::std::fs {
namespace {

namespace sfs = sys::fs::unix;

// Shared last step of DirEntry::metadata(), metadata() and symlink_metadata(). An error from the
// system layer is handed on by VELA_IO_TRY, so the dereference below it runs on success alone.
io::Result<Metadata> to_metadata(io::Result<sfs::FileAttr>&& attr) {
  VELA_IO_TRY(attr);
  return Ok(Metadata(*attr));
}

// Follows symbolic links, because it uses stat, so a link to a directory counts as one. A failing
// stat answers false, which makes create_dir_all report mkdir's own error instead.
bool is_dir(path::Path path) {
  io::Result<sfs::FileAttr> attr = sfs::stat(path);
  return attr.is_ok() && attr->file_type().is_dir();
}

}  // namespace

io::Result<Metadata> DirEntry::metadata() const {
  return to_metadata(inner_.metadata());
}

io::Result<FileType> DirEntry::file_type() const {
  io::Result<sfs::FileType> t = inner_.file_type();
  VELA_IO_TRY(t);
  return Ok(FileType(*t));
}

// The three steps of the system stream become three results: an entry is Some(Ok), a read failure
// is Some(Err), and the end of the listing is None.
Option<io::Result<DirEntry>> ReadDir::next() {
  // Built in place from the raw record: an entry is moved as few times as possible.
  sfs::RawEntry raw;
  // Read in the Error case alone, where it holds the errno value that next_raw stored.
  i32 error = 0;
  Option<io::Result<DirEntry>> out;
  switch (inner_.next_raw(raw, error)) {
    case sfs::ReadDir::Step::Entry:
      // The entry takes its own share of the stream's state, so it can still answer metadata()
      // after the ReadDir is gone.
      out.emplace(Ok(DirEntry(inner_.share(), raw)));
      break;
    case sfs::ReadDir::Step::Error:
      out.emplace(Err(io::Error::from_raw_os_error(error)));
      break;
    case sfs::ReadDir::Step::End:
      break;
  }
  return out;
}

io::Result<ReadDir> read_dir(path::Path path) {
  io::Result<sfs::ReadDir> d = sfs::readdir(path);
  VELA_IO_TRY(d);
  return Ok(ReadDir(::std::move(*d)));
}

io::Result<Unit> DirBuilder::create(path::Path path) const {
  // Without the flag there is one mkdir, and a directory that exists already is an error; the
  // recursive road turns that case into success.
  if (recursive_) return create_dir_all(path);
  return sfs::mkdir(path, mode_);
}

io::Result<Unit> DirBuilder::create_dir_all(path::Path path) const {
  if (path.is_empty()) return Ok();
  // The full path is tried first, so no parent is looked at unless needed. With only "a" present,
  // "a/b/c" fails with NotFound, the recursion makes "a/b", and the second mkdir below makes
  // "a/b/c".
  io::Result<Unit> made = sfs::mkdir(path, mode_);
  if (made.is_ok()) return Ok();
  // Only NotFound can mean a missing parent. Other failures are settled here without recursion.
  if (made.error().kind() != io::ErrorKind::NotFound) {
    // EEXIST for a directory that is there already, or one another process just made.
    if (is_dir(path)) return Ok();
    return made;
  }
  Option<path::Path> parent = path.parent();
  if (parent.is_none())
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::Uncategorized, "failed to create whole tree"));
  // A failure further up ends the whole call; directories made before it are left in place.
  io::Result<Unit> up = create_dir_all(*parent);
  VELA_IO_TRY(up);
  // Someone else may have made the directory since the first attempt, so a second failure still
  // counts as success when the directory is there.
  made = sfs::mkdir(path, mode_);
  if (made.is_ok() || is_dir(path)) return Ok();
  return made;
}

io::Result<Metadata> metadata(path::Path path) {
  return to_metadata(sfs::stat(path));
}

// Uses lstat where metadata() uses stat: for a symbolic link the result describes the link, and a
// dangling link still has metadata.
io::Result<Metadata> symlink_metadata(path::Path path) {
  return to_metadata(sfs::lstat(path));
}

io::Result<bool> exists(path::Path path) {
  return sfs::exists(path);
}

io::Result<Unit> create_dir(path::Path path) {
  return DirBuilder().create(path);
}

io::Result<Unit> create_dir_all(path::Path path) {
  return DirBuilder().recursive(true).create(path);
}

io::Result<Unit> remove_dir(path::Path path) {
  return sfs::rmdir(path);
}

io::Result<Unit> remove_file(path::Path path) {
  return sfs::unlink(path);
}

io::Result<Unit> remove_dir_all(path::Path path) {
  return sfs::remove_dir_all(path);
}

io::Result<Unit> rename(path::Path from, path::Path to) {
  return sfs::rename(from, to);
}

io::Result<Unit> hard_link(path::Path original, path::Path link) {
  return sfs::link(original, link);
}

io::Result<path::PathBuf> read_link(path::Path path) {
  return sfs::readlink(path);
}

io::Result<path::PathBuf> canonicalize(path::Path path) {
  return sfs::canonicalize(path);
}

io::Result<Unit> set_permissions(path::Path path, Permissions perm) {
  return sfs::set_perm(path, perm.as_inner());
}

io::Result<Unit> set_permissions_nofollow(path::Path path, Permissions perm) {
  return sfs::set_perm_nofollow(path, perm.as_inner());
}

io::Result<Unit> set_times(path::Path path, const FileTimes& times) {
  return sfs::set_times(path, times.as_inner());
}

io::Result<Unit> set_times_nofollow(path::Path path, const FileTimes& times) {
  return sfs::set_times_nofollow(path, times.as_inner());
}

}  // namespace vela::std::fs

namespace vela::core::fmt {

Result Debug<::vela::std::fs::DirEntry>::fmt(const ::vela::std::fs::DirEntry& e, Formatter& f) {
  return f.debug_tuple("DirEntry").field(e.path()).finish();
}

Result Debug<::vela::std::fs::ReadDir>::fmt(const ::vela::std::fs::ReadDir& d, Formatter& f) {
  return f.debug_tuple("ReadDir").field(d.root()).finish();
}

Result Debug<::vela::std::fs::DirBuilder>::fmt(const ::vela::std::fs::DirBuilder& b, Formatter& f) {
  return f.debug_struct("DirBuilder")
      .field("mode", b.get_mode())
      .field("recursive", b.is_recursive())
      .finish();
}

}  // namespace vela::core::fmt
