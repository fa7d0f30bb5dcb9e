// File: an open file, read and written through its descriptor.
//
//   io::Result<fs::File> f = fs::File::create("out.txt");
//   (void)vela::writeln(*f, "{} lines", n);
//
// Every operation is one system call (the loops of Read and Write retry interruptions); the
// file position is the kernel's, so several threads may use one File. The descriptor is
// close-on-exec and is closed when the File goes (errors of that close are not seen: call
// sync_all first when they matter). A const File offers its operations through by_ref(),
// which is also a Read, Write and Seek.
//
// Locks are whole-file advisory locks (flock): they exclude other open file descriptions,
// not other users of the same one, and are released with the last descriptor of it.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/std/fs/metadata.h"
#include "vela/std/fs/open_options.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/seek.h"
#include "vela/std/io/write.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/file.h"
#include "vela/std/time/system_time.h"
#include "vela/types.h"

namespace vela::std::fs {

// Why a non-blocking lock attempt failed: another open file description holds a conflicting
// lock (WouldBlock), or the call failed (Error).
class TryLockError {
 public:
  static TryLockError would_block() { return TryLockError(None); }
  static TryLockError error(io::Error&& e) { return TryLockError(Some(::std::move(e))); }

  bool is_would_block() const { return error_.is_none(); }
  // The error of an Error; null for WouldBlock.
  const io::Error* io_error() const { return error_.as_ptr(); }
  // As an io::Error: the error itself, or a bare WouldBlock.
  io::Error into_io_error() &&;

 private:
  explicit TryLockError(Option<io::Error> e) : error_(::std::move(e)) {}
  Option<io::Error> error_;
};

class FileRef;

class File final : public io::Read, public io::Write, public io::Seek {
 public:
  explicit File(sys::fs::unix::File inner) : inner_(::std::move(inner)) {}
  static File from(os::fd::OwnedFd fd) {
    return File(sys::fs::unix::File(sys::fd::unix::FileDesc(::std::move(fd))));
  }

  // Opens for reading.
  [[nodiscard]] static io::Result<File> open(path::Path path);
  // Opens for writing, created if missing and truncated if not.
  [[nodiscard]] static io::Result<File> create(path::Path path);
  // Opens for reading and writing a file that must not exist yet (AlreadyExists).
  [[nodiscard]] static io::Result<File> create_new(path::Path path);
  static OpenOptions options() { return OpenOptions(); }

  [[nodiscard]] io::Result<Metadata> metadata() const;
  // fsync: data and metadata on the device. fdatasync: data and what reading it needs.
  io::Result<Unit> sync_all() const { return inner_.fsync(); }
  io::Result<Unit> sync_data() const { return inner_.datasync(); }
  // Truncates or extends (with zeros) to `size` bytes; the position does not move. A size
  // above 2^63 - 1 fails with InvalidInput before any call.
  io::Result<Unit> set_len(u64 size) const { return inner_.truncate(size); }
  io::Result<Unit> set_permissions(Permissions perm) const {
    return inner_.set_permissions(perm.as_inner());
  }
  io::Result<Unit> set_times(const FileTimes& times) const {
    return inner_.set_times(times.as_inner());
  }
  io::Result<Unit> set_modified(time::SystemTime t) const {
    return set_times(FileTimes().set_modified(t));
  }
  // A second File on the same open file description (shared position and locks),
  // close-on-exec, numbered 3 or higher.
  [[nodiscard]] io::Result<File> try_clone() const;

  // Blocks until the lock is had.
  io::Result<Unit> lock() const { return inner_.lock(); }
  io::Result<Unit> lock_shared() const { return inner_.lock_shared(); }
  // Takes the lock only if it is free now.
  [[nodiscard]] core::result::Result<Unit, TryLockError> try_lock() const;
  [[nodiscard]] core::result::Result<Unit, TryLockError> try_lock_shared() const;
  io::Result<Unit> unlock() const { return inner_.unlock(); }

  // Read.
  io::Result<usize> read(MutSlice<u8> buf) override { return inner_.as_inner().read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return inner_.as_inner().read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<Unit> read_buf(io::BorrowedCursor cursor) override {
    return inner_.as_inner().read_buf(cursor);
  }
  // Reserves what is left of the file (its size less the position) first, so a file that
  // keeps its size is read into one allocation.
  io::Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override;
  io::Result<usize> read_to_string(::vela::alloc::string::String& buf) override;

  // Write. Nothing is buffered, so flush does nothing.
  io::Result<usize> write(Slice<u8> buf) override { return inner_.as_inner().write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) override {
    return inner_.as_inner().write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<Unit> flush() override { return Ok(); }

  // Seek.
  io::Result<u64> seek(io::SeekFrom pos) override { return inner_.seek(pos); }
  io::Result<u64> stream_position() override { return inner_.tell(); }
  // The size from the metadata; when that is 0 (files under /proc), the position reached by
  // seeking to the end, with the position put back.
  io::Result<u64> stream_len() override;

  // At a given offset, leaving the position alone (pread64 / pwrite64 / preadv / pwritev).
  io::Result<usize> read_at(MutSlice<u8> buf, u64 offset) const {
    return inner_.as_inner().read_at(buf, offset);
  }
  io::Result<usize> read_vectored_at(MutSlice<io::IoSliceMut> bufs, u64 offset) const {
    return inner_.as_inner().read_vectored_at(bufs, offset);
  }
  io::Result<Unit> read_buf_at(io::BorrowedCursor cursor, u64 offset) const {
    return inner_.as_inner().read_buf_at(cursor, offset);
  }
  io::Result<usize> write_at(Slice<u8> buf, u64 offset) const {
    return inner_.as_inner().write_at(buf, offset);
  }
  io::Result<usize> write_vectored_at(Slice<io::IoSlice> bufs, u64 offset) const {
    return inner_.as_inner().write_vectored_at(bufs, offset);
  }
  // Loops over read_at / write_at until the slice is done (retrying interruptions); end of
  // file first is "failed to fill whole buffer", a zero-byte write "failed to write whole
  // buffer".
  io::Result<Unit> read_exact_at(MutSlice<u8> buf, u64 offset) const;
  io::Result<Unit> write_all_at(Slice<u8> buf, u64 offset) const;

  // The same operations on a const File.
  FileRef by_ref() const;

  // The descriptor and its file type and length, for io::copy's in-kernel paths.
  io::CopyFd copy_properties() const;
  os::fd::BorrowedFd as_fd() const { return inner_.as_inner().as_fd(); }
  os::fd::RawFd as_raw_fd() const { return inner_.as_raw_fd(); }
  os::fd::RawFd into_raw_fd() && { return ::std::move(inner_).into_inner().into_raw_fd(); }
  os::fd::OwnedFd into_owned() && { return ::std::move(inner_).into_inner().into_inner(); }
  const sys::fs::unix::File& as_inner() const { return inner_; }

 private:
  sys::fs::unix::File inner_;
};

// A borrowed File as a Read, Write and Seek: what `&File` offers, since the operations do
// not change the File object (only the kernel's position).
class FileRef final : public io::Read, public io::Write, public io::Seek {
 public:
  explicit FileRef(const File& f) : file_(&f) {}

  io::Result<usize> read(MutSlice<u8> buf) override { return desc().read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return desc().read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<Unit> read_buf(io::BorrowedCursor cursor) override { return desc().read_buf(cursor); }
  io::Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override;
  io::Result<usize> read_to_string(::vela::alloc::string::String& buf) override;
  io::Result<usize> write(Slice<u8> buf) override { return desc().write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) override {
    return desc().write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<Unit> flush() override { return Ok(); }
  io::Result<u64> seek(io::SeekFrom pos) override { return file_->as_inner().seek(pos); }
  io::Result<u64> stream_position() override { return file_->as_inner().tell(); }
  io::Result<u64> stream_len() override;

  io::CopyFd copy_properties() const { return file_->copy_properties(); }
  const File& file() const { return *file_; }

 private:
  const sys::fd::unix::FileDesc& desc() const { return file_->as_inner().as_inner(); }
  const File* file_;
};

inline FileRef File::by_ref() const {
  return FileRef(*this);
}

}  // namespace vela::std::fs

namespace vela::core::fmt {
// File { fd: 3, path: "/tmp/notes.txt", read: true, write: false }
template <>
struct Debug<::vela::std::fs::File> {
  static Result fmt(const ::vela::std::fs::File& file, Formatter& f);
};
// "lock acquisition failed because the operation would block", or "lock acquisition failed
// due to I/O error".
template <>
struct Display<::vela::std::fs::TryLockError> {
  static Result fmt(const ::vela::std::fs::TryLockError& e, Formatter& f);
};
// "WouldBlock" (quoted), or the I/O error's Debug form.
template <>
struct Debug<::vela::std::fs::TryLockError> {
  static Result fmt(const ::vela::std::fs::TryLockError& e, Formatter& f);
};
}  // namespace vela::core::fmt
