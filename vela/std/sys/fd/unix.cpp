/*
 * Moves bytes between a descriptor and the caller's memory with plain, vectored and positioned
 * system calls. A single transfer caps its length or slice count, passes slice lists as iovec
 * arrays without copying them, and sends the signed return through as_count, which yields an error
 * or a byte count. The cursor variants then advance by that count. Reading to the end instead
 * lends the descriptor, through DescReader, to the generic loop of the io layer.
 */
#include "vela/std/sys/fd/unix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "vela/std/io/read.h"
#include "vela/std/sys/fd/raw.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fd::unix {
namespace {

using pal::unix::cvt;

// as_iovec casts slice arrays in place, so a change to either slice type must keep iovec's layout,
// pointer first and length second; otherwise the kernel would take wrong addresses and lengths.
static_assert(sizeof(io::IoSlice) == sizeof(iovec) && alignof(io::IoSlice) == alignof(iovec));
static_assert(sizeof(io::IoSliceMut) == sizeof(iovec));

usize capped(usize len) {
  return len < READ_LIMIT ? len : READ_LIMIT;
}
// The cap comes before the cast, so a huge count cannot turn into a negative int: 3000 slices
// become 1024.
int capped_iov(usize count) {
  return static_cast<int>(count < MAX_IOV ? count : MAX_IOV);
}
template <class S>
const iovec* as_iovec(const S* slices) {
  return reinterpret_cast<const iovec*>(slices);
}

io::Result<usize> as_count(ssize_t ret) {
  io::Result<ssize_t> r = cvt(ret);
  VELA_IO_TRY(r);
  // Errors have returned by now, so the value is not negative and the cast keeps it.
  return Ok(static_cast<usize>(*r));
}

// A FileDesc seen as an io::Read, for the generic read-to-end algorithm.
class DescReader final : public io::Read {
 public:
  explicit DescReader(const FileDesc& fd) : fd_(&fd) {}
  io::Result<usize> read(MutSlice<u8> buf) override { return fd_->read(buf); }
  io::Result<Unit> read_buf(core::io::BorrowedCursor cursor) override {
    return fd_->read_buf(cursor);
  }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return fd_->read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }

 private:
  // Borrowed, not owned: the descriptor must outlive the reader, as it does in read_to_end, where
  // the reader is a local.
  const FileDesc* fd_;
};

}  // namespace

io::Result<usize> FileDesc::read(MutSlice<u8> buf) const {
  return as_count(::read(as_raw_fd(), buf.data(), capped(buf.len())));
}

io::Result<Unit> FileDesc::read_buf(core::io::BorrowedCursor cursor) const {
  io::Result<usize> n = as_count(::read(as_raw_fd(), cursor.as_mut(), capped(cursor.capacity())));
  VELA_IO_TRY(n);
  // Only the n bytes the kernel wrote may count as filled. A failed read returns before this and
  // leaves the cursor as it was; end of input advances it by 0 and still gives Ok.
  cursor.advance(*n);
  return Ok();
}

io::Result<usize> FileDesc::read_vectored(MutSlice<io::IoSliceMut> bufs) const {
  return as_count(::readv(as_raw_fd(), as_iovec(bufs.data()), capped_iov(bufs.len())));
}

io::Result<usize> FileDesc::read_at(MutSlice<u8> buf, u64 offset) const {
  // An offset of 2^63 or more becomes negative in the cast, and the kernel refuses it with EINVAL.
  return as_count(
      ::pread64(as_raw_fd(), buf.data(), capped(buf.len()), static_cast<off64_t>(offset)));
}

io::Result<Unit> FileDesc::read_buf_at(core::io::BorrowedCursor cursor, u64 offset) const {
  io::Result<usize> n = as_count(::pread64(as_raw_fd(), cursor.as_mut(), capped(cursor.capacity()),
                                           static_cast<off64_t>(offset)));
  VELA_IO_TRY(n);
  cursor.advance(*n);
  return Ok();
}

io::Result<usize> FileDesc::read_vectored_at(MutSlice<io::IoSliceMut> bufs, u64 offset) const {
  return as_count(::preadv64(as_raw_fd(), as_iovec(bufs.data()), capped_iov(bufs.len()),
                             static_cast<off64_t>(offset)));
}

io::Result<usize> FileDesc::read_to_end(::vela::alloc::vec::Vec<u8>& buf) const {
  DescReader reader(*this);
  return io::default_read_to_end(reader, buf, None);
}

io::Result<usize> FileDesc::write(Slice<u8> buf) const {
  return as_count(::write(as_raw_fd(), buf.data(), capped(buf.len())));
}

io::Result<usize> FileDesc::write_vectored(Slice<io::IoSlice> bufs) const {
  return as_count(::writev(as_raw_fd(), as_iovec(bufs.data()), capped_iov(bufs.len())));
}

io::Result<usize> FileDesc::write_at(Slice<u8> buf, u64 offset) const {
  return as_count(
      ::pwrite64(as_raw_fd(), buf.data(), capped(buf.len()), static_cast<off64_t>(offset)));
}

io::Result<usize> FileDesc::write_vectored_at(Slice<io::IoSlice> bufs, u64 offset) const {
  return as_count(::pwritev64(as_raw_fd(), as_iovec(bufs.data()), capped_iov(bufs.len()),
                              static_cast<off64_t>(offset)));
}

io::Result<Unit> FileDesc::set_cloexec() const {
  io::Result<int> flags = cvt(::fcntl(as_raw_fd(), F_GETFD));
  VELA_IO_TRY(flags);
  if ((*flags & FD_CLOEXEC) != 0) return Ok();
  // Writes back the flags just read plus the new bit, so any other descriptor flag survives.
  return pal::unix::cvt_unit(::fcntl(as_raw_fd(), F_SETFD, *flags | FD_CLOEXEC));
}

io::Result<Unit> FileDesc::set_nonblocking(bool nonblocking) const {
  // FIONBIO takes the address of an int and changes this one mode, so no other status flags have
  // to be read and written back.
  int value = nonblocking ? 1 : 0;
  return pal::unix::cvt_unit(::ioctl(as_raw_fd(), FIONBIO, &value));
}

io::Result<FileDesc> FileDesc::duplicate() const {
  // The clone has its own number but shares the open file description, so the file position and
  // non-blocking mode are common to both.
  io::Result<OwnedFd> fd = fd_.try_clone();
  VELA_IO_TRY(fd);
  return Ok(FileDesc(::std::move(*fd)));
}

}  // namespace vela::std::sys::fd::unix
