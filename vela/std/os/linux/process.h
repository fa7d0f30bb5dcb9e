// PidFd: a descriptor that names one child process, from a command spawned with
// `create_pidfd(true)` (Child::into_pidfd).
//
// Signalling and waiting through it cannot reach another process that reused the child's
// pid: the descriptor names this child until it is closed, reaped or not. It keeps no status
// of its own, so each wait asks the kernel (waitid with P_PIDFD); a wait interrupted by a
// signal returns Interrupted.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/process/unix/exit_status.h"
#include "vela/types.h"

// GNU dialects predefine `linux` as a macro.
#ifdef linux
#undef linux
#endif

namespace vela::std::os::linux::process {

class PidFd {
 public:
  explicit PidFd(fd::OwnedFd fd) : fd_(static_cast<fd::OwnedFd&&>(fd)) {}

  // SIGKILL through the descriptor.
  io::Result<Unit> kill() const;
  // Blocks until the child ends and reaps it.
  io::Result<sys::process::unix::ExitStatus> wait() const;
  // The status if the child has ended (and reaps it), none while it runs.
  io::Result<Option<sys::process::unix::ExitStatus>> try_wait() const;

  fd::BorrowedFd as_fd() const { return fd_.as_fd(); }
  fd::RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  const fd::OwnedFd& as_inner() const { return fd_; }
  fd::OwnedFd into_fd() && { return static_cast<fd::OwnedFd&&>(fd_); }

 private:
  fd::OwnedFd fd_;
};

}  // namespace vela::std::os::linux::process

namespace vela::core::fmt {
// PidFd(OwnedFd { fd: 5 })
template <>
struct Debug<::vela::std::os::linux::process::PidFd> {
  static Result fmt(const ::vela::std::os::linux::process::PidFd& p, Formatter& f);
};
}  // namespace vela::core::fmt
