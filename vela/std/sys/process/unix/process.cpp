/*
 * Waits for and signals one child, through its pidfd when the handle holds one and by pid
 * otherwise. Both routes yield the same kind of status: waitpid delivers it raw, while the siginfo
 * from waitid is re-encoded first. The wait and signal methods look at the stored status before
 * making a system call, and the free pidfd functions keep no such record.
 */
#include "vela/std/sys/process/unix/process.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vela/core/panicking/panic.h"
#include "vela/std/sys/fd/raw.h"
#include "vela/std/sys/pal/unix/cvt.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace vela::std::sys::process::unix {

namespace {

using pal::unix::cvt;
using pal::unix::cvt_r;

constexpr long SYS_PIDFD_SEND_SIGNAL = 424;

// The wait status a siginfo from waitid stands for, so both ways of waiting give the same
// ExitStatus values.
ExitStatus from_waitid_siginfo(const siginfo_t& info) {
  const i32 v = info.si_status;
  switch (info.si_code) {
    case CLD_EXITED:
      // Exit code 1 becomes 0x100, from which code() reads 1 again.
      return ExitStatus::from_raw((v << 8) & 0xFFFF);
    case CLD_KILLED:
      return ExitStatus::from_raw(v);
    case CLD_DUMPED:
      return ExitStatus::from_raw(v | 0x80);
    case CLD_TRAPPED:
    case CLD_STOPPED:
      // Signal 19 gives 0x1300 + 0x7F = 0x137F, the layout stopped() tests for.
      return ExitStatus::from_raw(((v << 8) + 0x7F) & 0xFFFF);
    case CLD_CONTINUED:
      return ExitStatus::from_raw(0xFFFF);
    default:
      core::panicking::panic(
          "internal error: entered unreachable code: waitid() should only return the above "
          "codes");
  }
}

io::Result<Option<ExitStatus>> pidfd_waitid(os::fd::RawFd pidfd, int options) {
  // Zeroed so that the si_pid test below can't read garbage if the call leaves the struct
  // untouched.
  siginfo_t info{};
  io::Result<int> r = cvt(
      ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | options));
  VELA_IO_TRY(r);
  // With WNOHANG a child that is still running leaves si_pid at 0.
  if (info.si_pid == 0) return Ok(Option<ExitStatus>());
  return Ok(Option<ExitStatus>(from_waitid_siginfo(info)));
}

}  // namespace

Process::~Process() {
  // Only the descriptor is released; the child is neither signalled nor waited for.
  if (pidfd_ != -1) (void)fd::unix::close(pidfd_);
}

Option<os::fd::OwnedFd> Process::take_pidfd() {
  if (pidfd_ == -1) return None;
  os::fd::RawFd fd = pidfd_;
  // The new owner closes the descriptor, so -1 keeps the destructor from closing it too. Later
  // waits and signals go by pid.
  pidfd_ = -1;
  return Option<os::fd::OwnedFd>(os::fd::OwnedFd::from_raw_fd(fd));
}

io::Result<Unit> Process::send_signal(i32 signal) {
  // Once reaped, the pid may already name an unrelated process.
  if (status_.is_some()) return Ok();
  if (pidfd_ != -1) return pidfd_send_signal(pidfd_, signal);
  return pal::unix::cvt_unit(::kill(pid_, signal));
}

io::Result<ExitStatus> Process::wait() {
  if (status_.is_some()) return Ok(*status_);
  if (pidfd_ != -1) {
    io::Result<ExitStatus> s = pidfd_wait(pidfd_);
    // A failed wait returns here with nothing stored, so a later call asks the kernel again.
    VELA_IO_TRY(s);
    status_ = Option<ExitStatus>(*s);
    return s;
  }
  int raw = 0;
  io::Result<pid_t> r = cvt_r([&] { return ::waitpid(pid_, &raw, 0); });
  VELA_IO_TRY(r);
  status_ = Option<ExitStatus>(ExitStatus::from_raw(raw));
  return Ok(*status_);
}

io::Result<Option<ExitStatus>> Process::try_wait() {
  if (status_.is_some()) return Ok(status_);
  if (pidfd_ != -1) {
    io::Result<Option<ExitStatus>> s = pidfd_try_wait(pidfd_);
    VELA_IO_TRY(s);
    // This may be none while the child runs, which leaves the store empty as before.
    status_ = *s;
    return s;
  }
  int raw = 0;
  io::Result<pid_t> r = cvt(::waitpid(pid_, &raw, WNOHANG));
  VELA_IO_TRY(r);
  // Here raw is still 0, and storing it would record a running child as a success.
  if (*r == 0) return Ok(Option<ExitStatus>());
  status_ = Option<ExitStatus>(ExitStatus::from_raw(raw));
  return Ok(status_);
}

io::Result<Unit> pidfd_send_signal(os::fd::RawFd pidfd, i32 signal) {
  return pal::unix::cvt_unit(
      static_cast<int>(::syscall(SYS_PIDFD_SEND_SIGNAL, pidfd, signal, nullptr, 0)));
}

io::Result<ExitStatus> pidfd_wait(os::fd::RawFd pidfd) {
  io::Result<Option<ExitStatus>> s = pidfd_waitid(pidfd, 0);
  VELA_IO_TRY(s);
  // Without WNOHANG a successful waitid means the child has ended, so the inner Option is filled.
  return Ok(**s);
}

io::Result<Option<ExitStatus>> pidfd_try_wait(os::fd::RawFd pidfd) {
  return pidfd_waitid(pidfd, WNOHANG);
}

u32 getpid() {
  return static_cast<u32>(::getpid());
}

u32 getppid() {
  return static_cast<u32>(::getppid());
}

}  // namespace vela::std::sys::process::unix
