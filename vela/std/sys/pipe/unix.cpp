/*
 * Makes both ends and their close-on-exec flags in one system call, then gives each descriptor an
 * owner, read end first.
 */
#include "vela/std/sys/pipe/unix.h"

#include <fcntl.h>
#include <unistd.h>

#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::pipe::unix {

io::Result<AnonPipe> anon_pipe() {
  int fds[2];
  io::Result<Unit> r = pal::unix::cvt_unit(::pipe2(fds, O_CLOEXEC));
  VELA_IO_TRY(r);
  return Ok(
      AnonPipe{fd::unix::FileDesc::from_raw_fd(fds[0]), fd::unix::FileDesc::from_raw_fd(fds[1])});
}

}  // namespace vela::std::sys::pipe::unix
