/*
 * Signals, reaps and prints a child through its owned descriptor, passing the raw number to the
 * system layer for each call.
 */
#include "vela/std/os/linux/process.h"

#include "vela/core/fmt/builders.h"
#include "vela/std/sys/process/unix/process.h"

namespace vela::std::os::linux::process {

io::Result<Unit> PidFd::kill() const {
  // Signal 9 is SIGKILL. Sending it does not reap the child; a wait is still needed for that.
  return sys::process::unix::pidfd_send_signal(fd_.as_raw_fd(), 9);
}

io::Result<sys::process::unix::ExitStatus> PidFd::wait() const {
  return sys::process::unix::pidfd_wait(fd_.as_raw_fd());
}

io::Result<Option<sys::process::unix::ExitStatus>> PidFd::try_wait() const {
  return sys::process::unix::pidfd_try_wait(fd_.as_raw_fd());
}

}  // namespace vela::std::os::linux::process

namespace vela::core::fmt {

Result Debug<::vela::std::os::linux::process::PidFd>::fmt(
    const ::vela::std::os::linux::process::PidFd& p, Formatter& f) {
  return f.debug_tuple("PidFd").field(p.as_inner()).finish();
}

}  // namespace vela::core::fmt
