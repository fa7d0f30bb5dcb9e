// Process: the parent's handle on one spawned child, its pid, an optional pidfd and the exit
// status once the child has been reaped; and the waiting and signalling calls behind it.
//
// A child is reaped once: the first wait (or try_wait) that sees it end stores the status,
// and from then on waits answer from the store and signals are not sent at all, because the
// pid may already belong to another process. With a pidfd every call goes through the
// descriptor (waitid P_PIDFD, pidfd_send_signal), which names this child and no other even
// before it is reaped.
//
// EINTR: waitpid is retried; waitid on a pidfd is not (Interrupted comes back to the caller);
// kill and pidfd_send_signal never block.
#pragma once

#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/process/unix/exit_status.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::process::unix {

class Process {
 public:
  // Takes over `pidfd` (-1 for none).
  Process(i32 pid, os::fd::RawFd pidfd) : pid_(pid), pidfd_(pidfd) {}
  Process(Process&& o) noexcept : pid_(o.pid_), pidfd_(o.pidfd_), status_(o.status_) {
    o.pidfd_ = -1;
  }
  Process& operator=(Process&&) = delete;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  i32 id() const { return pid_; }
  // The pidfd, -1 when there is none.
  os::fd::RawFd pidfd() const { return pidfd_; }
  // Gives up the pidfd (none when there is none).
  Option<os::fd::OwnedFd> take_pidfd();

  // SIGKILL; nothing at all once the child has been reaped.
  io::Result<Unit> kill() { return send_signal(9); }
  io::Result<Unit> send_signal(i32 signal);
  // Blocks until the child ends (a stored status is returned at once).
  io::Result<ExitStatus> wait();
  // The status if the child has ended, none while it runs; never blocks.
  io::Result<Option<ExitStatus>> try_wait();

 private:
  i32 pid_;
  os::fd::RawFd pidfd_;
  Option<ExitStatus> status_;
};

// The calls on a pidfd alone, for PidFd.
io::Result<Unit> pidfd_send_signal(os::fd::RawFd pidfd, i32 signal);
// waitid(P_PIDFD, WEXITED), converted to a wait status. EINTR is returned.
io::Result<ExitStatus> pidfd_wait(os::fd::RawFd pidfd);
// The same with WNOHANG: none while the child runs.
io::Result<Option<ExitStatus>> pidfd_try_wait(os::fd::RawFd pidfd);

// getpid(2) and getppid(2); neither fails.
u32 getpid();
u32 getppid();

}  // namespace vela::std::sys::process::unix
