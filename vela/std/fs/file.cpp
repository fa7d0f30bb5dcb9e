/*
 * Carries out the operations of an open file that take more than one call to the system layer, and
 * the text forms of File, TryLockError and OpenOptions. File and FileRef share the helpers of the
 * unnamed namespace: each passes the File to be asked for size and position, and itself as the
 * reader or seeker. A read to the end works out what is left, reserves that much, and hands the
 * same figure on as a hint. Failures come back as results, except that the positioned loops retry
 * interruptions and a failed size query only costs the hint.
 */
#include "vela/std/fs/file.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace vela::std::fs {
namespace {

namespace kc = sys::pal::unix::kernel_copy;

// What is left of the file to read: its size less the current position, never below 0, or
// nothing when either is unknown.
Option<usize> buffer_capacity_required(const File& f) {
  io::Result<sys::fs::unix::FileAttr> attr = f.as_inner().file_attr();
  if (attr.is_err()) return None;
  io::Result<u64> pos = f.as_inner().tell();
  if (pos.is_err()) return None;
  u64 size = attr->len();
  // Both values are unsigned, so they are compared before subtracting: at position 12 of a 10-byte
  // file the difference would wrap to a huge reservation, where 0 is wanted.
  return Some(static_cast<usize>(size > *pos ? size - *pos : 0));
}

io::Result<Unit> reserve_for(::vela::alloc::vec::Vec<u8>& buf, Option<usize> hint) {
  // No hint reserves nothing and still succeeds. A reservation that fails ends the call before a
  // byte is read.
  if (hint.is_some() && buf.try_reserve(*hint).is_err())
    return Err(io::Error::from(io::ErrorKind::OutOfMemory));
  return Ok();
}

io::Result<usize> read_to_end_hinted(const File& f, io::Read& r, ::vela::alloc::vec::Vec<u8>& buf) {
  Option<usize> hint = buffer_capacity_required(f);
  io::Result<Unit> reserved = reserve_for(buf, hint);
  VELA_IO_TRY(reserved);
  return io::default_read_to_end(r, buf, hint);
}

io::Result<usize> read_to_string_hinted(const File& f, io::Read& r,
                                        ::vela::alloc::string::String& buf) {
  Option<usize> hint = buffer_capacity_required(f);
  // The same step as reserve_for, which takes only a byte vector and so cannot serve a String.
  if (hint.is_some() && buf.try_reserve(*hint).is_err())
    return Err(io::Error::from(io::ErrorKind::OutOfMemory));
  return io::default_read_to_string(r, buf, hint);
}

io::Result<u64> stream_len_of(const File& f, io::Seek& s) {
  io::Result<sys::fs::unix::FileAttr> attr = f.as_inner().file_attr();
  VELA_IO_TRY(attr);
  if (attr->len() != 0) return Ok(attr->len());
  // Files of /proc and the like report 0 and still have content: ask the file itself.
  return io::default_stream_len(s);
}

core::result::Result<Unit, TryLockError> lock_result(io::Result<Unit> r) {
  if (r.is_ok()) return Ok();
  // The kind alone decides: a WouldBlock drops the error it came with, and into_io_error later
  // builds a bare one in its place.
  if (r.error().kind() == io::ErrorKind::WouldBlock) return Err(TryLockError::would_block());
  return Err(TryLockError::error(::std::move(r).error()));
}

}  // namespace

io::Error TryLockError::into_io_error() && {
  if (error_.is_none()) return io::Error::from(io::ErrorKind::WouldBlock);
  // Moves the error out, which is why the method can only be called on an object that is given up.
  return ::std::move(*error_);
}

io::Result<File> OpenOptions::open(path::Path path) const {
  io::Result<sys::fs::unix::File> f = sys::fs::unix::File::open(path, inner_);
  VELA_IO_TRY(f);
  return Ok(File(::std::move(*f)));
}

io::Result<File> File::open(path::Path path) {
  return OpenOptions().read(true).open(path);
}

io::Result<File> File::create(path::Path path) {
  // Asks for no read access, so what is written cannot be read back through this File.
  return OpenOptions().write(true).create(true).truncate(true).open(path);
}

io::Result<File> File::create_new(path::Path path) {
  return OpenOptions().read(true).write(true).create_new(true).open(path);
}

io::Result<Metadata> File::metadata() const {
  io::Result<sys::fs::unix::FileAttr> attr = inner_.file_attr();
  VELA_IO_TRY(attr);
  return Ok(Metadata(*attr));
}

io::Result<File> File::try_clone() const {
  io::Result<sys::fs::unix::File> f = inner_.duplicate();
  VELA_IO_TRY(f);
  return Ok(File(::std::move(*f)));
}

core::result::Result<Unit, TryLockError> File::try_lock() const {
  return lock_result(inner_.try_lock());
}

core::result::Result<Unit, TryLockError> File::try_lock_shared() const {
  return lock_result(inner_.try_lock_shared());
}

io::Result<usize> File::read_to_end(::vela::alloc::vec::Vec<u8>& buf) {
  return read_to_end_hinted(*this, *this, buf);
}

io::Result<usize> File::read_to_string(::vela::alloc::string::String& buf) {
  return read_to_string_hinted(*this, *this, buf);
}

io::Result<u64> File::stream_len() {
  return stream_len_of(*this, *this);
}

io::Result<Unit> File::read_exact_at(MutSlice<u8> buf, u64 offset) const {
  // An empty slice succeeds without a call, even at an offset past the end of the file.
  while (!buf.is_empty()) {
    io::Result<usize> n = read_at(buf, offset);
    if (n.is_err()) {
      // Neither buf nor offset has moved yet, so the next turn asks for the same range.
      if (n.error().is_interrupted()) continue;
      return Err(::std::move(n).error());
    }
    // The slice is not empty here, so 0 means the end of the file. Bytes read by earlier turns
    // stay in the caller's buffer, but their number is not reported.
    if (*n == 0) return Err(io::Error::from_static_message(io::error::FAILED_TO_FILL_WHOLE_BUFFER));
    // Slice and offset must advance together: with 10 bytes wanted at offset 100, a read of 4
    // leaves 6 wanted at 104.
    buf = MutSlice<u8>(buf.data() + *n, buf.len() - *n);
    offset += *n;
  }
  return Ok();
}

io::Result<Unit> File::write_all_at(Slice<u8> buf, u64 offset) const {
  while (!buf.is_empty()) {
    io::Result<usize> n = write_at(buf, offset);
    if (n.is_err()) {
      if (n.error().is_interrupted()) continue;
      return Err(::std::move(n).error());
    }
    // A write that takes nothing would otherwise repeat for ever. What earlier turns wrote stays
    // in the file.
    if (*n == 0)
      return Err(io::Error::from_static_message(io::error::FAILED_TO_WRITE_WHOLE_BUFFER));
    buf = Slice<u8>(buf.data() + *n, buf.len() - *n);
    offset += *n;
  }
  return Ok();
}

io::CopyFd File::copy_properties() const {
  io::Result<sys::fs::unix::FileAttr> attr = inner_.file_attr();
  // A failed query is not an error here: the descriptor is handed on with no metadata.
  if (attr.is_err()) return io::CopyFd{as_raw_fd(), kc::FdMeta::none()};
  return io::CopyFd{as_raw_fd(), kc::FdMeta::metadata(attr->mode, attr->len())};
}

io::Result<usize> FileRef::read_to_end(::vela::alloc::vec::Vec<u8>& buf) {
  return read_to_end_hinted(*file_, *this, buf);
}

io::Result<usize> FileRef::read_to_string(::vela::alloc::string::String& buf) {
  return read_to_string_hinted(*file_, *this, buf);
}

io::Result<u64> FileRef::stream_len() {
  return stream_len_of(*file_, *this);
}

}  // namespace vela::std::fs

namespace vela::core::fmt {

Result Debug<::vela::std::fs::File>::fmt(const ::vela::std::fs::File& file, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("File");
  d.field("fd", file.as_raw_fd());
  auto path = file.as_inner().debug_path();
  // Path and access are each printed only when they can be found out, so the fields vary from file
  // to file.
  if (path.is_some()) d.field("path", *path);
  auto access = file.as_inner().debug_access();
  if (access.is_some()) {
    d.field("read", access->read);
    d.field("write", access->write);
  }
  return d.finish();
}

Result Display<::vela::std::fs::TryLockError>::fmt(const ::vela::std::fs::TryLockError& e,
                                                   Formatter& f) {
  if (e.is_would_block()) return f.pad("lock acquisition failed because the operation would block");
  return f.pad("lock acquisition failed due to I/O error");
}

Result Debug<::vela::std::fs::TryLockError>::fmt(const ::vela::std::fs::TryLockError& e,
                                                 Formatter& f) {
  if (e.is_would_block()) return Debug<Str>::fmt("WouldBlock", f);
  // The pointer is not null here: is_would_block and io_error look at the same option, and the
  // empty case has returned above.
  return Debug<::vela::std::io::Error>::fmt(*e.io_error(), f);
}

Result Debug<::vela::std::fs::OpenOptions>::fmt(const ::vela::std::fs::OpenOptions& o,
                                                Formatter& f) {
  const auto& i = o.as_inner();
  return f.debug_struct("OpenOptions")
      .field("read", i.read)
      .field("write", i.write)
      .field("append", i.append)
      .field("truncate", i.truncate)
      .field("create", i.create)
      .field("create_new", i.create_new)
      .field("custom_flags", i.custom_flags)
      .field("mode", i.mode)
      .finish();
}

}  // namespace vela::core::fmt
