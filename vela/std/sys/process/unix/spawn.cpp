// Starting a command: the spawn interface (posix_spawnp, pidfd_spawnp), the fork path with its
// error channel, the child's set-up and the in-place exec.
//
// Between fork and execvp the child runs only system calls and the caller's pre_exec
// closures: no allocation, no lock (the environment lock it inherited stays held, since
// releasing it is not async-signal-safe and nothing else runs in the child), and any panic
// aborts instead of unwinding into the parent's code.
#include <errno.h>
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "vela/core/fmt/fixed_buffer.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/option/option_fmt.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/slice/debug.h"
#include "vela/std/panic/resume_unwind.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/sys/env/unix.h"
#include "vela/std/sys/fd/raw.h"
#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/pal/unix/on_broken_pipe.h"
#include "vela/std/sys/process/unix/command.h"
#include "vela/std/sys/process/unix/spawn_support.h"

// Optional C library functions: each may be missing at run time (pidfd_spawnp and
// pidfd_getpid came with glibc 2.39, the chdir file actions with 2.29 and later).
extern "C" {
int pidfd_spawnp(int* pidfd, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
    __attribute__((weak));
int pidfd_getpid(int pidfd) __attribute__((weak));
int posix_spawn_file_actions_addchdir_np(posix_spawn_file_actions_t* actions, const char* path)
    __attribute__((weak));
int posix_spawn_file_actions_addchdir(posix_spawn_file_actions_t* actions, const char* path)
    __attribute__((weak));
}

extern "C" char** environ;

namespace vela::std::sys::process::unix {

Atomic<u8> PIDFD_SUPPORTED{PIDFD_UNKNOWN};

namespace {

using pal::unix::cvt;
using pal::unix::cvt_r;
using pal::unix::cvt_unit;

constexpr long SYS_PIDFD_OPEN = 434;
constexpr u8 CLOEXEC_MSG_FOOTER[4] = {'N', 'O', 'E', 'X'};

int pidfd_open_self() {
  return static_cast<int>(::syscall(SYS_PIDFD_OPEN, ::getpid(), 0));
}

// Learns once whether the kernel gives pidfds and whether pidfd_spawnp can. EMFILE says
// nothing about support, so it is returned and the next spawn asks again.
io::Result<u8> pidfd_support() {
  u8 state = PIDFD_SUPPORTED.load(Ordering::Relaxed);
  if (state != PIDFD_UNKNOWN) return Ok(state);
  int fd = pidfd_open_self();
  if (fd >= 0) {
    state = PIDFD_FORK_EXEC;
    if (&pidfd_getpid != nullptr && &pidfd_spawnp != nullptr && pidfd_getpid(fd) == ::getpid())
      state = PIDFD_SPAWN;
    (void)fd::unix::close(fd);
  } else {
    io::Error e = io::Error::last_os_error();
    if (e.raw_os_error() == Option<i32>(EMFILE)) return Err(::std::move(e));
    state = PIDFD_NO;
  }
  PIDFD_SUPPORTED.store(state, Ordering::Relaxed);
  return Ok(state);
}

// The spawn attributes and file actions, destroyed on every way out.
struct SpawnObjects {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  bool have_attr = false;
  bool have_actions = false;
  ~SpawnObjects() {
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
    if (have_attr) posix_spawnattr_destroy(&attr);
  }
};

// A C library call that reports failure as its result (the posix_spawn family).
io::Result<Unit> cvt_nz(int r) {
  if (r == 0) return Ok();
  return Err(io::Error::from_raw_os_error(r));
}

// Sends the child's own pidfd to the parent: one empty message, carrying the descriptor when
// one could be opened. The parent must get exactly one message before the error report.
void send_pidfd(int sock) {
  int pidfd = pidfd_open_self();
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  if (pidfd >= 0) {
    ::std::memset(control, 0, sizeof control);
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* h = CMSG_FIRSTHDR(&msg);
    h->cmsg_level = SOL_SOCKET;
    h->cmsg_type = SCM_RIGHTS;
    h->cmsg_len = CMSG_LEN(sizeof(int));
    ::std::memcpy(CMSG_DATA(h), &pidfd, sizeof(int));
  }
  io::Result<ssize_t> sent = cvt_r([&] { return ::sendmsg(sock, &msg, 0); });
  if (sent.is_ok() && *sent == 0) return;
  core::fmt::FixedBuffer<256> text;
  (void)vela::write(text, "failed to communicate with parent process. {:?}", sent);
  rt::rtabort(text.text());
}

// The pidfd the child sent, or -1 when its message carried none.
int recv_pidfd(int sock) {
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  io::Result<ssize_t> got = cvt_r([&] { return ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC); });
  if (got.is_err() || msg.msg_controllen < sizeof(cmsghdr)) return -1;
  cmsghdr* h = CMSG_FIRSTHDR(&msg);
  if (h == nullptr || h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_RIGHTS ||
      h->cmsg_len != CMSG_LEN(sizeof(int)))
    return -1;
  int fd;
  ::std::memcpy(&fd, CMSG_DATA(h), sizeof(int));
  return fd;
}

// Reaps a child whose start failed; a failing wait here is a broken invariant.
void reap(Process& p) {
  io::Result<ExitStatus> s = p.wait();
  if (s.is_err()) core::panicking::panic("wait() should either return Ok or panic");
}

}  // namespace

GlibcVersion glibc_version() {
  const char* text = gnu_get_libc_version();
  GlibcVersion v{0, 0, false};
  u32 parts[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (*text < '0' || *text > '9') return v;
    while (*text >= '0' && *text <= '9') parts[i] = parts[i] * 10 + static_cast<u32>(*text++ - '0');
    if (i == 0) {
      if (*text != '.') return v;
      ++text;
    } else if (*text != '.' && *text != '\0') {
      return v;
    }
  }
  return GlibcVersion{parts[0], parts[1], true};
}

io::Result<Spawned> Command::spawn(const Stdio& default_, bool needs_stdin) {
  Option<CStringArray> envp = capture_env();
  if (saw_nul_)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "nul byte found in provided data"));
  io::Result<SetupIo> io = setup_io(default_, needs_stdin);
  VELA_IO_TRY(io);
  io::Result<Option<Process>> spawned = posix_spawn(io->theirs, envp);
  VELA_IO_TRY(spawned);
  // The child's Owned descriptors close when `io` goes, after either path.
  if (spawned->is_some()) return Ok(Spawned{::std::move(**spawned), ::std::move(io->ours)});
  return fork_exec(*io, envp);
}

io::Result<Option<Process>> Command::posix_spawn(const ChildPipes& stdio,
                                                 const Option<CStringArray>& envp) {
  if (uid_.is_some() || gid_.is_some() || groups_.is_some() || chroot_.is_some() ||
      !closures_.is_empty())
    return Ok(Option<Process>());
  // posix_spawnp would search the parent's PATH, not the one the child gets.
  if (env_.have_changed_path() && program_kind_ == ProgramKind::PathLookup)
    return Ok(Option<Process>());
  u8 support = PIDFD_NO;
  if (create_pidfd_) {
    io::Result<u8> s = pidfd_support();
    VELA_IO_TRY(s);
    support = *s;
    if (support == PIDFD_FORK_EXEC) return Ok(Option<Process>());
  }
  // Before 2.24 the C library reported a failed exec as a child exiting with 127.
  GlibcVersion v = glibc_version();
  if (!v.known || v.major < 2 || (v.major == 2 && v.minor < 24)) return Ok(Option<Process>());
  auto addchdir = &posix_spawn_file_actions_addchdir_np != nullptr
                      ? &posix_spawn_file_actions_addchdir_np
                      : &posix_spawn_file_actions_addchdir;
  if (cwd_.is_some() && addchdir == nullptr) return Ok(Option<Process>());

  SpawnObjects o;
  io::Result<Unit> r = cvt_nz(posix_spawnattr_init(&o.attr));
  VELA_IO_TRY(r);
  o.have_attr = true;
  r = cvt_nz(posix_spawn_file_actions_init(&o.actions));
  VELA_IO_TRY(r);
  o.have_actions = true;

  const ChildStdio* streams[3] = {&stdio.stdin, &stdio.stdout, &stdio.stderr};
  for (int target = 0; target < 3; ++target) {
    if (streams[target]->kind() == ChildStdio::Kind::Inherit) continue;
    r = cvt_nz(posix_spawn_file_actions_adddup2(&o.actions, streams[target]->fd(), target));
    VELA_IO_TRY(r);
  }
  if (cwd_.is_some()) {
    r = cvt_nz(addchdir(&o.actions, cwd_->as_ptr()));
    VELA_IO_TRY(r);
  }

  short flags = 0;
  if (pgroup_.is_some()) {
    flags |= POSIX_SPAWN_SETPGROUP;
    r = cvt_nz(posix_spawnattr_setpgroup(&o.attr, *pgroup_));
    VELA_IO_TRY(r);
  }
  // The child starts with no signal blocked, whatever the spawning thread blocks, and with
  // SIGPIPE at its default action although the runtime ignores it in the parent (unless the
  // program chose its SIGPIPE handling, which children then share).
  sigset_t empty;
  sigemptyset(&empty);
  r = cvt_nz(posix_spawnattr_setsigmask(&o.attr, &empty));
  VELA_IO_TRY(r);
  flags |= POSIX_SPAWN_SETSIGMASK;
  if (!pal::unix::ON_BROKEN_PIPE_FLAG_USED.load(Ordering::Relaxed)) {
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    r = cvt_nz(posix_spawnattr_setsigdefault(&o.attr, &pipe_only));
    VELA_IO_TRY(r);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  if (setsid_) flags |= POSIX_SPAWN_SETSID;
  r = cvt_nz(posix_spawnattr_setflags(&o.attr, flags));
  VELA_IO_TRY(r);

  // No writer may change the environment while the child's copy is made.
  auto env_guard = env::unix::env_read_lock();
  char* const* env_ptr = envp.is_some() ? envp->as_ptr() : environ;
  if (create_pidfd_ && support == PIDFD_SPAWN) {
    int pidfd = -1;
    int rc = pidfd_spawnp(&pidfd, program_.as_ptr(), &o.actions, &o.attr, args_.as_ptr(), env_ptr);
    if (rc == 0) {
      int pid = pidfd_getpid(pidfd);
      if (pid < 0) {
        io::ErrorKind kind = io::Error::last_os_error().kind();
        (void)fd::unix::close(pidfd);
        return Err(io::Error::new_(
            kind, "pidfd_spawnp succeeded but the child's PID could not be obtained"));
      }
      return Ok(Option<Process>(Process(pid, pidfd)));
    }
    if (rc != ENOSYS) return Err(io::Error::from_raw_os_error(rc));
    // The C library has the call but the kernel lacks what it needs: fork from now on.
    PIDFD_SUPPORTED.store(PIDFD_FORK_EXEC, Ordering::Relaxed);
    return Ok(Option<Process>());
  }
  pid_t pid = 0;
  r = cvt_nz(::posix_spawnp(&pid, program_.as_ptr(), &o.actions, &o.attr, args_.as_ptr(), env_ptr));
  VELA_IO_TRY(r);
  return Ok(Option<Process>(Process(pid, -1)));
}

io::Result<Spawned> Command::fork_exec(SetupIo& io, const Option<CStringArray>& envp) {
  int sv[2];
  io::Result<Unit> r = cvt_unit(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv));
  VELA_IO_TRY(r);
  FileDesc ours = FileDesc::from_raw_fd(sv[0]);
  FileDesc theirs = FileDesc::from_raw_fd(sv[1]);

  pid_t pid;
  {
    auto env_guard = env::unix::env_read_lock();
    pid = ::fork();
    if (pid == 0) {
      // The child: from here on a panic aborts, and nothing returns into the parent's code.
      panic::always_abort();
      (void)fd::unix::close(::std::move(ours).into_raw_fd());
      if (create_pidfd_) send_pidfd(theirs.as_raw_fd());
      io::Error err = do_exec(io.theirs, envp);
      u32 code = static_cast<u32>(err.raw_os_error().unwrap_or(EINVAL));
      const u8 report[8] = {static_cast<u8>(code >> 24), static_cast<u8>(code >> 16),
                            static_cast<u8>(code >> 8),  static_cast<u8>(code),
                            CLOEXEC_MSG_FOOTER[0],       CLOEXEC_MSG_FOOTER[1],
                            CLOEXEC_MSG_FOOTER[2],       CLOEXEC_MSG_FOOTER[3]};
      if (::write(theirs.as_raw_fd(), report, sizeof report) != static_cast<ssize_t>(sizeof report))
        rt::rtabort("assertion failed: output.write(&bytes).is_ok()");
      ::_exit(1);
    }
    if (pid < 0) return Err(io::Error::last_os_error());
  }
  { FileDesc closing = ::std::move(theirs); }

  Process p(pid, create_pidfd_ ? recv_pidfd(ours.as_raw_fd()) : -1);
  u8 report[8];
  io::Result<ssize_t> n = cvt_r([&] { return ::recv(ours.as_raw_fd(), report, sizeof report, 0); });
  if (n.is_ok() && *n == 0) {
    // End of stream: execvp succeeded and close-on-exec closed the child's end.
    return Ok(Spawned{::std::move(p), ::std::move(io.ours)});
  }
  if (n.is_ok() && *n == 8) {
    vela::assert_eq(Slice<u8>(report + 4, 4), Slice<u8>(CLOEXEC_MSG_FOOTER, 4),
                    "Validation on the CLOEXEC pipe failed: {:?}", Slice<u8>(report, 8));
    i32 code = static_cast<i32>((u32{report[0]} << 24) | (u32{report[1]} << 16) |
                                (u32{report[2]} << 8) | u32{report[3]});
    reap(p);
    return Err(io::Error::from_raw_os_error(code));
  }
  reap(p);
  if (n.is_err()) vela::panic("the CLOEXEC pipe failed: {:?}", n.error());
  core::panicking::panic("short read on the CLOEXEC pipe");
}

io::Error Command::do_exec(const ChildPipes& stdio, const Option<CStringArray>& envp) {
  const ChildStdio* streams[3] = {&stdio.stdin, &stdio.stdout, &stdio.stderr};
  for (int target = 0; target < 3; ++target) {
    if (streams[target]->kind() == ChildStdio::Kind::Inherit) continue;
    int from = streams[target]->fd();
    io::Result<int> d = cvt_r([&] { return ::dup2(from, target); });
    if (d.is_err()) return ::std::move(d).error();
  }
  if (groups_.is_some()) {
    if (::setgroups(groups_->len(), groups_->data()) != 0) return io::Error::last_os_error();
  }
  if (gid_.is_some() && ::setgid(*gid_) != 0) return io::Error::last_os_error();
  if (uid_.is_some()) {
    // Without a list of its own the child drops the parent's supplementary groups. An
    // unprivileged caller may not, but may still switch to its own uid, so EPERM is no
    // reason to stop.
    if (groups_.is_none() && ::setgroups(0, nullptr) != 0) {
      io::Error e = io::Error::last_os_error();
      if (e.raw_os_error() != Option<i32>(EPERM)) return e;
    }
    if (::setuid(*uid_) != 0) return io::Error::last_os_error();
  }
  if (chroot_.is_some() && ::chroot(chroot_->as_ptr()) != 0) return io::Error::last_os_error();
  // After chroot, so the directory is found inside the new root.
  if (cwd_.is_some() && ::chdir(cwd_->as_ptr()) != 0) return io::Error::last_os_error();
  if (pgroup_.is_some() && ::setpgid(0, *pgroup_) != 0) return io::Error::last_os_error();
  if (setsid_ && ::setsid() < 0) return io::Error::last_os_error();
  sigset_t empty;
  sigemptyset(&empty);
  int rc = pthread_sigmask(SIG_SETMASK, &empty, nullptr);
  if (rc != 0) return io::Error::from_raw_os_error(rc);
  if (!pal::unix::ON_BROKEN_PIPE_FLAG_USED.load(Ordering::Relaxed) &&
      ::signal(SIGPIPE, SIG_DFL) == SIG_ERR)
    return io::Error::last_os_error();
  for (const PreExec& f : closures_) {
    io::Result<Unit> r = f();
    if (r.is_err()) return ::std::move(r).error();
  }
  // execvp searches the PATH of the environment it runs in, so the child's own environment
  // goes in place first.
  char** saved = environ;
  if (envp.is_some()) environ = const_cast<char**>(envp->as_ptr());
  ::execvp(program_.as_ptr(), args_.as_ptr());
  io::Error e = io::Error::last_os_error();
  environ = saved;
  return e;
}

io::Error Command::exec() {
  Option<CStringArray> envp = capture_env();
  if (saw_nul_)
    return VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "nul byte found in provided data");
  io::Result<SetupIo> io = setup_io(Stdio::inherit(), true);
  if (io.is_err()) return ::std::move(io).error();
  // The descriptors made for the streams close when `io` goes, once exec has failed.
  auto env_guard = env::unix::env_read_lock();
  return do_exec(io->theirs, envp);
}

}  // namespace vela::std::sys::process::unix
