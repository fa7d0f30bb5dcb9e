// FileDesc: an owned Linux descriptor and its read and write calls.
//
// Every operation is exactly one C library call that reports its failure as the errno value
// (kinds through the errno table): none retries EINTR (the loops above it do), none allocates,
// and each is safe to call in a forked child before exec. Reads and writes block until the
// descriptor is ready unless it was made non-blocking, in which case EAGAIN arrives as
// WouldBlock. Lengths are cut to READ_LIMIT and slice lists to MAX_IOV, so a caller may pass
// any size: the call then simply moves fewer bytes.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/io/borrowed_buf.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/os/fd/owned.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fd::unix {

using os::fd::BorrowedFd;
using os::fd::OwnedFd;
using os::fd::RawFd;

// The largest count passed to one read, write, pread64 or pwrite64: the largest signed size.
inline constexpr usize READ_LIMIT = static_cast<usize>(~usize{0} >> 1);
// The most slices one vectored call passes to the kernel; extra slices wait for the next call.
inline constexpr usize MAX_IOV = 1024;

class FileDesc {
 public:
  explicit FileDesc(OwnedFd fd) : fd_(static_cast<OwnedFd&&>(fd)) {}
  static FileDesc from_raw_fd(RawFd fd) { return FileDesc(OwnedFd::from_raw_fd(fd)); }

  // read(2). 0 means end of input. EBADF, EISDIR, EINVAL are Uncategorized/IsADirectory/
  // InvalidInput; EINTR is Interrupted.
  io::Result<usize> read(MutSlice<u8> buf) const;
  // read(2) into the unfilled part of the cursor, which need not be initialised; the bytes
  // read become filled and initialised.
  io::Result<Unit> read_buf(core::io::BorrowedCursor cursor) const;
  // readv(2) with at most MAX_IOV slices.
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) const;
  bool is_read_vectored() const { return true; }
  // pread64(2) at `offset`; the file position does not move. ESPIPE (NotSeekable) on pipes.
  io::Result<usize> read_at(MutSlice<u8> buf, u64 offset) const;
  io::Result<Unit> read_buf_at(core::io::BorrowedCursor cursor, u64 offset) const;
  // preadv(2).
  io::Result<usize> read_vectored_at(MutSlice<io::IoSliceMut> bufs, u64 offset) const;
  // The whole read-to-end algorithm over read_buf, without a size hint. Retries EINTR (it is
  // a loop, not a single call).
  io::Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) const;

  // write(2). EPIPE is BrokenPipe (SIGPIPE is ignored by the runtime), ENOSPC StorageFull.
  io::Result<usize> write(Slice<u8> buf) const;
  // writev(2) with at most MAX_IOV slices.
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) const;
  bool is_write_vectored() const { return true; }
  // pwrite64(2) at `offset`.
  io::Result<usize> write_at(Slice<u8> buf, u64 offset) const;
  // pwritev(2).
  io::Result<usize> write_vectored_at(Slice<io::IoSlice> bufs, u64 offset) const;

  // fcntl(F_GETFD), then fcntl(F_SETFD) only when FD_CLOEXEC is not yet set.
  io::Result<Unit> set_cloexec() const;
  // ioctl(FIONBIO).
  io::Result<Unit> set_nonblocking(bool nonblocking) const;
  // A close-on-exec duplicate numbered 3 or higher (fcntl F_DUPFD_CLOEXEC).
  io::Result<FileDesc> duplicate() const;

  RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  BorrowedFd as_fd() const { return fd_.as_fd(); }
  RawFd into_raw_fd() && { return static_cast<OwnedFd&&>(fd_).into_raw_fd(); }
  OwnedFd into_inner() && { return static_cast<OwnedFd&&>(fd_); }
  const OwnedFd& as_inner() const { return fd_; }

 private:
  OwnedFd fd_;
};

}  // namespace vela::std::sys::fd::unix
