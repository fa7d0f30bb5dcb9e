/*
 * Three of the four ways to run a command share one path here: spawn_with starts the child through
 * the system layer and wraps the result as a Child, which spawn returns, status waits on and
 * output drains. exec skips that path and goes straight to the system layer.
 */
#include "vela/std/process/command.h"

#include <utility>

namespace vela::std::process {

namespace {

using sys::fd::unix::FileDesc;

template <class End>
Option<End> end_of(Option<FileDesc>&& fd) {
  // A stream without a parent end stays None, so the Child has no handle for it.
  if (fd.is_none()) return None;
  return Option<End>(End(::std::move(*fd)));
}

Child child_of(sys::process::unix::Spawned&& s) {
  return Child(::std::move(s.process), end_of<ChildStdin>(::std::move(s.pipes.stdin)),
               end_of<ChildStdout>(::std::move(s.pipes.stdout)),
               end_of<ChildStderr>(::std::move(s.pipes.stderr)));
}

io::Result<Child> spawn_with(sys::process::unix::Command& c,
                             const sys::process::unix::Stdio& default_, bool needs_stdin) {
  io::Result<sys::process::unix::Spawned> s = c.spawn(default_, needs_stdin);
  VELA_IO_TRY(s);
  return Ok(child_of(::std::move(*s)));
}

}  // namespace

io::Result<Child> Command::spawn() {
  return spawn_with(inner_, sys::process::unix::Stdio::inherit(), true);
}

io::Result<ExitStatus> Command::status() {
  io::Result<Child> c = spawn_with(inner_, sys::process::unix::Stdio::inherit(), true);
  VELA_IO_TRY(c);
  return c->wait();
}

io::Result<Output> Command::output() {
  // With needs_stdin false, an unset stdin becomes /dev/null instead of following the pipe
  // default.
  io::Result<Child> c = spawn_with(inner_, sys::process::unix::Stdio::make_pipe(), false);
  VELA_IO_TRY(c);
  return ::std::move(*c).wait_with_output();
}

io::Error Command::exec() {
  return inner_.exec();
}

}  // namespace vela::std::process
