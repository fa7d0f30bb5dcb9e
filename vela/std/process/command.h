// Command: builds a description of a program to run and starts it.
//
//   Output out = *Command("ls").arg("-l").current_dir("/tmp").output();
//   ExitStatus s = *Command("make").env("CC", "gcc").status();
//   Child c = *Command("cat").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn();
//
// Every builder returns the command, for chaining. Nothing is checked until the command
// starts: a string holding a NUL byte is kept as "<string-with-nul>" and makes spawn, status,
// output and exec fail with InvalidInput "nul byte found in provided data", before anything
// runs. A command may be started any number of times.
//
//   operation   streams the command does not set    stdin
//   spawn       inherited                           inherited
//   status      inherited                           inherited (closed before waiting)
//   output      piped, and collected                /dev/null
//   exec        inherited                           inherited
//
// The Unix settings (user, group, supplementary groups, process group, session, root
// directory, argument 0, closures run before the program loads) and the Linux pidfd request
// are plain members.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "vela/alloc/boxed/box_fn.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/fs/file.h"
#include "vela/std/io/error.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/stdio.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/path/path.h"
#include "vela/std/process/child.h"
#include "vela/std/process/exit_status.h"
#include "vela/std/sys/process/env.h"
#include "vela/std/sys/process/unix/command.h"
#include "vela/types.h"

namespace vela::std::process {

using sys::process::CommandEnvEntry;
using sys::process::CommandEnvs;
using sys::process::unix::CommandArgs;

// What a child's standard stream is connected to.
class Stdio {
 public:
  // The parent's own stream.
  static Stdio inherit() { return Stdio(sys::process::unix::Stdio::inherit()); }
  // /dev/null.
  static Stdio null() { return Stdio(sys::process::unix::Stdio::null()); }
  // A new pipe; the parent's end appears in Child::stdin, stdout or stderr.
  static Stdio piped() { return Stdio(sys::process::unix::Stdio::make_pipe()); }

  // An owned descriptor: another child's pipe end, a pipe, a file, any descriptor.
  Stdio(ChildStdin&& s) : Stdio(::std::move(s).into_owned()) {}
  Stdio(ChildStdout&& s) : Stdio(::std::move(s).into_owned()) {}
  Stdio(ChildStderr&& s) : Stdio(::std::move(s).into_owned()) {}
  Stdio(io::PipeReader&& p) : Stdio(::std::move(p).into_owned()) {}
  Stdio(io::PipeWriter&& p) : Stdio(::std::move(p).into_owned()) {}
  Stdio(fs::File&& f) : Stdio(::std::move(f).into_owned()) {}
  Stdio(os::fd::OwnedFd&& fd) : inner_(sys::process::unix::Stdio::fd(::std::move(fd))) {}
  // The parent's standard output or error itself (descriptor 1 or 2).
  Stdio(const io::stdio::Stdout&)
      : inner_(sys::process::unix::Stdio::static_fd(os::fd::BorrowedFd::borrow_raw(1))) {}
  Stdio(const io::stdio::Stderr&)
      : inner_(sys::process::unix::Stdio::static_fd(os::fd::BorrowedFd::borrow_raw(2))) {}

  Stdio(Stdio&&) noexcept = default;
  Stdio& operator=(Stdio&&) noexcept = default;

  bool makes_pipe() const { return inner_.kind() == sys::process::unix::Stdio::Kind::MakePipe; }
  const sys::process::unix::Stdio& as_inner() const { return inner_; }
  sys::process::unix::Stdio into_inner() && { return ::std::move(inner_); }

 private:
  explicit Stdio(sys::process::unix::Stdio s) : inner_(::std::move(s)) {}
  sys::process::unix::Stdio inner_;
};

class Command {
 public:
  // The program: a name without '/' is searched in the PATH the child gets; any other is a
  // path, relative to the child's working directory.
  explicit Command(ffi::OsStr program) : inner_(program) {}
  Command(Command&&) noexcept = default;

  Command& arg(ffi::OsStr a) {
    inner_.arg(a);
    return *this;
  }
  // Each element of a range of things that convert to OsStr.
  template <class Range>
  Command& args(const Range& range) {
    for (const auto& a : range) inner_.arg(ffi::OsStr(a));
    return *this;
  }
  Command& args(::std::initializer_list<ffi::OsStr> list) {
    for (ffi::OsStr a : list) inner_.arg(a);
    return *this;
  }
  Command& env(ffi::OsStr key, ffi::OsStr value) {
    inner_.env_mut().set(key, value);
    return *this;
  }
  // Each (key, value) pair of a range, as a structured binding gives them.
  template <class Range>
  Command& envs(const Range& range) {
    for (const auto& [k, v] : range) inner_.env_mut().set(ffi::OsStr(k), ffi::OsStr(v));
    return *this;
  }
  Command& env_remove(ffi::OsStr key) {
    inner_.env_mut().remove(key);
    return *this;
  }
  Command& env_clear() {
    inner_.env_mut().clear();
    return *this;
  }
  Command& current_dir(path::Path dir) {
    inner_.cwd(dir.as_os_str());
    return *this;
  }
  Command& stdin(Stdio s) {
    inner_.stdin(::std::move(s).into_inner());
    return *this;
  }
  Command& stdout(Stdio s) {
    inner_.stdout(::std::move(s).into_inner());
    return *this;
  }
  Command& stderr(Stdio s) {
    inner_.stderr(::std::move(s).into_inner());
    return *this;
  }

  // Unix: the child switches to this user (after the groups; without `groups` it first
  // drops the parent's supplementary groups where it may).
  Command& uid(u32 id) {
    inner_.uid(id);
    return *this;
  }
  Command& gid(u32 id) {
    inner_.gid(id);
    return *this;
  }
  Command& groups(Slice<u32> groups) {
    inner_.groups(groups);
    return *this;
  }
  // 0 makes a new process group whose id is the child's pid.
  Command& process_group(i32 pgroup) {
    inner_.pgroup(pgroup);
    return *this;
  }
  Command& setsid(bool on) {
    inner_.setsid(on);
    return *this;
  }
  // The child's root directory; the working directory becomes "/" inside it unless one is
  // set.
  Command& chroot(path::Path dir) {
    inner_.chroot(dir.as_os_str());
    return *this;
  }
  // The program's own name (argument 0), which is the program unless set.
  Command& arg0(ffi::OsStr name) {
    inner_.set_arg_0(name);
    return *this;
  }
  // `f` runs in the child after fork, after the streams, ids, directories and signals are set
  // and just before the program is loaded; an error from it becomes spawn's error (its OS
  // error number, or EINVAL). It runs in a copy of a possibly multi-threaded process, so it
  // must keep to async-signal-safe calls: no allocation, no locks; a panic in it aborts the
  // child. Closures run in the order they were added.
  template <class F>
  requires ::std::is_invocable_r_v<io::Result<Unit>, F&> Command& pre_exec(F&& f) {
    inner_.pre_exec(sys::process::unix::PreExec::make(static_cast<F&&>(f)));
    return *this;
  }
  // Linux: the child gets a pidfd (Child::pidfd, Child::into_pidfd) when the system can give
  // one.
  Command& create_pidfd(bool on) {
    inner_.create_pidfd(on);
    return *this;
  }

  ffi::OsStr get_program() const { return inner_.get_program(); }
  // The arguments after the program's own name.
  CommandArgs get_args() const { return inner_.get_args(); }
  // The explicit environment changes in name order: a value set, or none for a removal.
  CommandEnvs get_envs() const { return inner_.get_envs(); }
  Option<path::Path> get_current_dir() const { return inner_.get_current_dir(); }

  // Starts the child with inherited streams where none are set.
  io::Result<Child> spawn();
  // Starts the child with inherited streams, closes its stdin handle and waits for it.
  io::Result<ExitStatus> status();
  // Starts the child with stdout and stderr piped and stdin on /dev/null (where they are not
  // set), collects both streams and waits.
  io::Result<Output> output();
  // Replaces this process with the program; returns only the error that stopped it.
  io::Error exec();

  const sys::process::unix::Command& as_inner() const { return inner_; }

 private:
  sys::process::unix::Command inner_;
};

}  // namespace vela::std::process

namespace vela::core::fmt {
// cd "/tmp" && env -u B A="1" "ls" "-l"; with {:#?} the struct form.
template <>
struct Debug<::vela::std::process::Command> {
  static Result fmt(const ::vela::std::process::Command& c, Formatter& f) {
    return Debug<::vela::std::sys::process::unix::Command>::fmt(c.as_inner(), f);
  }
};
template <>
struct Debug<::vela::std::process::Stdio> {
  static Result fmt(const ::vela::std::process::Stdio& s, Formatter& f) {
    return Debug<::vela::std::sys::process::unix::Stdio>::fmt(s.as_inner(), f);
  }
};
}  // namespace vela::core::fmt
