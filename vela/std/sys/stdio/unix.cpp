/*
 * Makes single reads and writes on the standard descriptors: the length or slice count is capped,
 * the C library is called, and as_count turns the result into a byte count or an error. Short
 * counts are passed on, so a caller with more to transfer must call again.
 */
#include "vela/std/sys/stdio/unix.h"

#include <errno.h>
#include <sys/uio.h>
#include <unistd.h>

#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::stdio::unix {
namespace {

using fd::unix::MAX_IOV;
using fd::unix::READ_LIMIT;

usize capped(usize len) {
  return len < READ_LIMIT ? len : READ_LIMIT;
}
int capped_iov(usize count) {
  // The cap is applied before the cast, so a huge count cannot be mangled by narrowing to int.
  return static_cast<int>(count < MAX_IOV ? count : MAX_IOV);
}
io::Result<usize> as_count(ssize_t ret) {
  io::Result<ssize_t> r = pal::unix::cvt(ret);
  VELA_IO_TRY(r);
  return Ok(static_cast<usize>(*r));
}

}  // namespace

io::Result<usize> Stdin::read(MutSlice<u8> buf) const {
  return as_count(::read(STDIN_FD, buf.data(), capped(buf.len())));
}

io::Result<Unit> Stdin::read_buf(core::io::BorrowedCursor cursor) const {
  io::Result<usize> n = as_count(::read(STDIN_FD, cursor.as_mut(), capped(cursor.capacity())));
  VELA_IO_TRY(n);
  // Reached only after a successful read; end of input advances by 0.
  cursor.advance(*n);
  return Ok();
}

io::Result<usize> Stdin::read_vectored(MutSlice<io::IoSliceMut> bufs) const {
  return as_count(
      ::readv(STDIN_FD, reinterpret_cast<const iovec*>(bufs.data()), capped_iov(bufs.len())));
}

io::Result<usize> Output::write(Slice<u8> buf) const {
  return as_count(::write(fd, buf.data(), capped(buf.len())));
}

io::Result<usize> Output::write_vectored(Slice<io::IoSlice> bufs) const {
  return as_count(
      ::writev(fd, reinterpret_cast<const iovec*>(bufs.data()), capped_iov(bufs.len())));
}

bool is_ebadf(const io::Error& e) {
  return e.raw_os_error() == Some(EBADF);
}

}  // namespace vela::std::sys::stdio::unix
