// The C++ front end of processes.
//
//   auto out = vela::process::run("ls", "-l", "/tmp");            // io::Result<Output>
//   if (out.is_ok() && out->status.success()) ...
//   vela::String kernel = vela::process::run_text("uname", "-r").unwrap();
//
//   vela::process::Command cmd("sort");
//   cmd.stdin(vela::process::Stdio::piped()).stdout(vela::process::Stdio::piped());
//   vela::process::Child child = cmd.spawn().unwrap();
//
// `run` starts the program with the given arguments, standard input on /dev/null and both
// output streams collected, and waits for it. `run_text` is for a program whose standard
// output is the answer: that output as text when the program succeeds; a status other than
// success is an error of kind Other whose text is the status's ("process exited
// unsuccessfully: exit status: 1"), and output that is not UTF-8 is InvalidData.
#pragma once

#include "vela/alloc/fmt/front_end.h"
#include "vela/alloc/string/from_utf8.h"
#include "vela/alloc/string/string.h"
#include "vela/core/mem/move.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/process/process.h"

namespace vela::process {

using std::os::linux::process::PidFd;
using std::os::unix::process::parent_id;
using std::process::abort;
using std::process::Child;
using std::process::ChildStderr;
using std::process::ChildStdin;
using std::process::ChildStdout;
using std::process::Command;
using std::process::exit;
using std::process::ExitCode;
using std::process::ExitStatus;
using std::process::ExitStatusError;
using std::process::id;
using std::process::Output;
using std::process::Stdio;

// Runs `program` with `args` and collects what it writes.
template <class... Args>
std::io::Result<Output> run(std::ffi::OsStr program, const Args&... args) {
  Command c(program);
  (c.arg(std::ffi::OsStr(args)), ...);
  return c.output();
}

// Runs `program` with `args` and returns its standard output as text when it succeeds.
template <class... Args>
std::io::Result<alloc::string::String> run_text(std::ffi::OsStr program, const Args&... args) {
  std::io::Result<Output> out = run(program, args...);
  VELA_IO_TRY(out);
  auto ok = out->status.exit_ok();
  if (ok.is_err())
    return Err(std::io::Error::new_(std::io::ErrorKind::Other, vela::format("{}", ok.error())));
  auto text = alloc::string::from_utf8(::std::move(out->stdout));
  if (text.is_err()) return Err(std::io::Error::from_static_message(std::io::error::INVALID_UTF8));
  return Ok(::std::move(*text));
}

}  // namespace vela::process
