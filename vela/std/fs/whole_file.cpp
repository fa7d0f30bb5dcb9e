// Whole-file operations: copy, read, read_to_string, write.
#include "vela/std/fs/fs.h"
#include "vela/std/io/copy.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace vela::std::fs {
namespace {

namespace kc = sys::pal::unix::kernel_copy;

constexpr io::SimpleMessage SOURCE_NOT_A_FILE = io::error::const_error(
    io::ErrorKind::InvalidInput,
    "the source path is neither a regular file nor a symlink to a regular file");
constexpr io::SimpleMessage SAME_FILE = io::error::const_error(
    io::ErrorKind::InvalidInput, "the source and destination are the same file");

// The file's size as a read size hint, when its metadata can be had.
Option<usize> size_hint(const File& f) {
  io::Result<Metadata> m = f.metadata();
  if (m.is_err()) return None;
  return Some(static_cast<usize>(m->len()));
}

}  // namespace

io::Result<u64> copy(path::Path from, path::Path to) {
  io::Result<File> reader = File::open(from);
  VELA_IO_TRY(reader);
  io::Result<Metadata> src = reader->metadata();
  VELA_IO_TRY(src);
  if (!src->is_file()) return Err(io::Error::from_static_message(SOURCE_NOT_A_FILE));

  // The destination is opened without O_TRUNC: it may be the source itself (the same path,
  // a hard link, a symbolic link to it), which truncating would empty before anything was
  // read. It is truncated only once it is known to be another file.
  io::Result<File> writer = OpenOptions().write(true).create(true).mode(src->mode()).open(to);
  VELA_IO_TRY(writer);
  io::Result<Metadata> dst = writer->metadata();
  VELA_IO_TRY(dst);
  if (dst->dev() == src->dev() && dst->ino() == src->ino())
    return Err(io::Error::from_static_message(SAME_FILE));
  if (dst->is_file()) {
    io::Result<Unit> emptied = writer->set_len(0);
    VELA_IO_TRY(emptied);
    // The permission bits of the source, also when the file existed or the umask took bits
    // away at creation.
    io::Result<Unit> perm = writer->set_permissions(src->permissions());
    VELA_IO_TRY(perm);
  }
  io::CopyFd in{reader->as_raw_fd(), kc::FdMeta::metadata(src->mode(), src->len())};
  io::CopyFd out{writer->as_raw_fd(), kc::FdMeta::metadata(dst->mode(), 0)};
  return io::copy_from_regular_file(*reader, in, *writer, out);
}

io::Result<::vela::alloc::vec::Vec<u8>> read(path::Path path) {
  io::Result<File> file = File::open(path);
  VELA_IO_TRY(file);
  Option<usize> hint = size_hint(*file);
  ::vela::alloc::vec::Vec<u8> bytes;
  if (hint.is_some() && bytes.try_reserve_exact(*hint).is_err())
    return Err(io::Error::from(io::ErrorKind::OutOfMemory));
  io::Result<usize> n = io::default_read_to_end(*file, bytes, hint);
  VELA_IO_TRY(n);
  return Ok(::std::move(bytes));
}

io::Result<::vela::alloc::string::String> read_to_string(path::Path path) {
  io::Result<File> file = File::open(path);
  VELA_IO_TRY(file);
  Option<usize> hint = size_hint(*file);
  ::vela::alloc::string::String text;
  if (hint.is_some() && text.try_reserve_exact(*hint).is_err())
    return Err(io::Error::from(io::ErrorKind::OutOfMemory));
  io::Result<usize> n = io::default_read_to_string(*file, text, hint);
  VELA_IO_TRY(n);
  return Ok(::std::move(text));
}

io::Result<Unit> write(path::Path path, Slice<u8> contents) {
  io::Result<File> file = File::create(path);
  VELA_IO_TRY(file);
  return file->write_all(contents);
}

}  // namespace vela::std::fs
