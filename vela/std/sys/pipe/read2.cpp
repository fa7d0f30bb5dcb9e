/*
 * Alternates between two non-blocking pipes in one poll loop, and leaves it through a plain
 * blocking read of the pipe still open once the other has ended.
 */
#include "vela/std/sys/pipe/read2.h"

#include <poll.h>

#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::pipe {

using fd::unix::FileDesc;
using ::vela::alloc::vec::Vec;

namespace {

// Everything available now. True at the end of the pipe; false when it would block.
io::Result<bool> drain(const FileDesc& fd, Vec<u8>& buf) {
  // Success means the end was reached; a pipe that is empty but still has a writer shows up as
  // WouldBlock, with the bytes read so far kept in buf.
  io::Result<usize> n = fd.read_to_end(buf);
  if (n.is_ok()) return Ok(true);
  if (n.error().kind() == io::ErrorKind::WouldBlock) return Ok(false);
  return Err(::std::move(n).error());
}

// The other pipe, blocking, to its end.
io::Result<Unit> finish(const FileDesc& fd, Vec<u8>& buf) {
  // Still non-blocking, the read would stop with WouldBlock as soon as the pipe ran empty.
  io::Result<Unit> r = fd.set_nonblocking(false);
  VELA_IO_TRY(r);
  io::Result<usize> n = fd.read_to_end(buf);
  VELA_IO_TRY(n);
  return Ok();
}

}  // namespace

io::Result<Unit> read2(FileDesc out, Vec<u8>& out_buf, FileDesc err, Vec<u8>& err_buf) {
  io::Result<Unit> r = out.set_nonblocking(true);
  VELA_IO_TRY(r);
  r = err.set_nonblocking(true);
  VELA_IO_TRY(r);

  pollfd fds[2] = {{out.as_raw_fd(), POLLIN, 0}, {err.as_raw_fd(), POLLIN, 0}};
  for (;;) {
    io::Result<int> ready = pal::unix::cvt_r([&] { return ::poll(fds, 2, -1); });
    VELA_IO_TRY(ready);
    // Any event counts, not just POLLIN, because a closed writer may be reported as POLLHUP alone.
    if (fds[0].revents != 0) {
      io::Result<bool> done = drain(out, out_buf);
      VELA_IO_TRY(done);
      if (*done) return finish(err, err_buf);
    }
    if (fds[1].revents != 0) {
      io::Result<bool> done = drain(err, err_buf);
      VELA_IO_TRY(done);
      if (*done) return finish(out, out_buf);
    }
  }
}

}  // namespace vela::std::sys::pipe
