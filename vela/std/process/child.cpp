/*
 * Waits for child processes, collects their piped output and formats the results for debugging.
 * Both ways of waiting drop stdin first, since a child that reads to the end of its input would
 * otherwise never finish. wait_with_output also drains the pipes before it waits, because a child
 * blocked on a full pipe can't exit.
 */
#include "vela/std/process/child.h"

#include <utility>

#include "vela/core/fmt/builders.h"
#include "vela/core/option/option_fmt.h"
#include "vela/core/slice/debug.h"
#include "vela/core/str/validations.h"
#include "vela/std/sys/pipe/read2.h"

namespace vela::std::process {

using ::vela::alloc::vec::Vec;

namespace {

// Reading a child's output is not expected to fail; when it does, that is a fault of the
// program's set-up, not an outcome to report.
void unwrap_read(io::Result<Unit>&& r) {
  if (r.is_err()) (void)::std::move(r).unwrap();
}

}  // namespace

core::result::Result<Output, ExitStatusError> Output::exit_ok() && {
  // On failure only the status goes into the error; the captured bytes are not passed on.
  core::result::Result<Unit, ExitStatusError> ok = status.exit_ok();
  if (ok.is_err()) return Err(ok.error());
  return Ok(::std::move(*this));
}

io::Result<ExitStatus> Child::wait() {
  stdin.reset();
  return handle_.wait();
}

io::Result<Output> Child::wait_with_output() && {
  stdin.reset();
  Vec<u8> out;
  Vec<u8> err;
  // With two pipes, reading one to its end first could deadlock: the child may be blocked filling
  // the other.
  if (stdout.is_some() && stderr.is_some()) {
    sys::fd::unix::FileDesc out_fd(::std::move(*stdout).into_owned());
    sys::fd::unix::FileDesc err_fd(::std::move(*stderr).into_owned());
    stdout.reset();
    stderr.reset();
    unwrap_read(sys::pipe::read2(::std::move(out_fd), out, ::std::move(err_fd), err));
  } else if (stdout.is_some()) {
    io::Result<usize> n = stdout->read_to_end(out);
    if (n.is_err()) (void)::std::move(n).unwrap();
    stdout.reset();
  } else if (stderr.is_some()) {
    io::Result<usize> n = stderr->read_to_end(err);
    if (n.is_err()) (void)::std::move(n).unwrap();
    stderr.reset();
  }
  // Reached only after the piped streams have hit their end, so the wait can't hold up a child
  // that is still writing.
  io::Result<ExitStatus> status = handle_.wait();
  VELA_IO_TRY(status);
  return Ok(Output{*status, ::std::move(out), ::std::move(err)});
}

io::Result<os::fd::BorrowedFd> Child::pidfd() const {
  if (handle_.pidfd() == -1)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::Uncategorized, "no pidfd was created."));
  return Ok(os::fd::BorrowedFd::borrow_raw(handle_.pidfd()));
}

core::result::Result<os::linux::process::PidFd, Child> Child::into_pidfd() && {
  // Without a pidfd nothing has been taken, so the child goes back to the caller intact.
  Option<os::fd::OwnedFd> fd = handle_.take_pidfd();
  if (fd.is_none()) return Err(::std::move(*this));
  return Ok(os::linux::process::PidFd(::std::move(*fd)));
}

u32 id() {
  return sys::process::unix::getpid();
}

}  // namespace vela::std::process

namespace vela::core::fmt {

namespace {

// A stream's bytes: quoted text when they are UTF-8, a list of numbers otherwise.
struct StreamBytes {
  Slice<u8> bytes;
};

}  // namespace

template <>
struct Debug<StreamBytes> {
  static Result fmt(const StreamBytes& s, Formatter& f) {
    // One invalid sequence turns the whole stream into numbers: 255, 10 prints as [255, 10]. An
    // empty stream is valid text and prints as "".
    auto text = core::str::from_utf8(s.bytes);
    if (text.is_ok()) return Debug<Str>::fmt(*text, f);
    return Debug<Slice<u8>>::fmt(s.bytes, f);
  }
};

Result Debug<::vela::std::process::Child>::fmt(const ::vela::std::process::Child& c, Formatter& f) {
  return f.debug_struct("Child")
      .field("stdin", c.stdin)
      .field("stdout", c.stdout)
      .field("stderr", c.stderr)
      .finish_non_exhaustive();
}

Result Debug<::vela::std::process::Output>::fmt(const ::vela::std::process::Output& o,
                                                Formatter& f) {
  return f.debug_struct("Output")
      .field("status", o.status)
      .field("stdout", StreamBytes{o.stdout.as_slice()})
      .field("stderr", StreamBytes{o.stderr.as_slice()})
      .finish();
}

}  // namespace vela::core::fmt
