// Child: a running (or finished) child process and the parent's ends of its piped streams;
// Output: what a finished child wrote and how it ended.
//
//   Child c = *Command("sort").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn();
//   (void)c.stdin->write_all("b\na\n"_s.as_bytes());
//   Output out = *std::move(c).wait_with_output();   // closes stdin first, so sort sees its end
//
// The child is reaped once: the first wait or try_wait that sees it end keeps the status, so
// later waits answer at once and kill becomes a no-op (the pid may belong to another process
// by then). Destroying a Child neither kills nor waits for it: the process runs on, a zombie
// after it ends until the parent exits or reaps it; the pipe ends and the pidfd are closed.
// A Child is used from one thread at a time.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/std/io/error.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/os/linux/process.h"
#include "vela/std/process/exit_status.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/process/unix/process.h"
#include "vela/types.h"

namespace vela::std::process {

// The parent's end of a piped stream; each owns one close-on-exec descriptor.
template <class End>
class ChildPipeEnd {
 public:
  explicit ChildPipeEnd(sys::fd::unix::FileDesc fd)
      : fd_(static_cast<sys::fd::unix::FileDesc&&>(fd)) {}
  os::fd::BorrowedFd as_fd() const { return fd_.as_fd(); }
  os::fd::RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  os::fd::OwnedFd into_owned() && {
    return static_cast<sys::fd::unix::FileDesc&&>(fd_).into_inner();
  }

 protected:
  sys::fd::unix::FileDesc fd_;
};

// The child's standard input: writing to it feeds the child; dropping it gives the child the
// end of its input.
class ChildStdin final : public io::Write, public ChildPipeEnd<ChildStdin> {
 public:
  using ChildPipeEnd::ChildPipeEnd;
  io::Result<usize> write(Slice<u8> buf) override { return fd_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) override {
    return fd_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<Unit> flush() override { return Ok(); }
};

// What the child writes to its standard output or standard error.
template <class End>
class ChildReader : public io::Read, public ChildPipeEnd<End> {
 public:
  using ChildPipeEnd<End>::ChildPipeEnd;
  io::Result<usize> read(MutSlice<u8> buf) override { return this->fd_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return this->fd_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<Unit> read_buf(core::io::BorrowedCursor cursor) override {
    return this->fd_.read_buf(cursor);
  }
  io::Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override {
    return this->fd_.read_to_end(buf);
  }
};
class ChildStdout final : public ChildReader<ChildStdout> {
 public:
  using ChildReader::ChildReader;
};
class ChildStderr final : public ChildReader<ChildStderr> {
 public:
  using ChildReader::ChildReader;
};

// A finished child: its status and everything it wrote to the piped streams.
struct Output {
  ExitStatus status;
  ::vela::alloc::vec::Vec<u8> stdout;
  ::vela::alloc::vec::Vec<u8> stderr;

  // The output when the status is success, the status as an error otherwise.
  [[nodiscard]] core::result::Result<Output, ExitStatusError> exit_ok() &&;
};

class Child {
 public:
  Child(sys::process::unix::Process handle, Option<ChildStdin> in, Option<ChildStdout> out,
        Option<ChildStderr> err)
      : stdin(static_cast<Option<ChildStdin>&&>(in)),
        stdout(static_cast<Option<ChildStdout>&&>(out)),
        stderr(static_cast<Option<ChildStderr>&&>(err)),
        handle_(static_cast<sys::process::unix::Process&&>(handle)) {}
  Child(Child&&) noexcept = default;
  Child& operator=(Child&&) = delete;

  // The parent's ends of the streams that were piped; take them to use them on their own.
  Option<ChildStdin> stdin;
  Option<ChildStdout> stdout;
  Option<ChildStderr> stderr;

  u32 id() const { return static_cast<u32>(handle_.id()); }
  // SIGKILL; success without sending anything once the child has been reaped.
  io::Result<Unit> kill() { return handle_.kill(); }
  // Any signal, the same way.
  io::Result<Unit> send_signal(i32 signal) { return handle_.send_signal(signal); }
  // Closes stdin (a child reading it sees its end), then waits for the child to end. A wait
  // through a pidfd that a signal interrupts returns Interrupted; without one it is retried.
  io::Result<ExitStatus> wait();
  // The status if the child has ended, none while it runs; never blocks.
  io::Result<Option<ExitStatus>> try_wait() { return handle_.try_wait(); }
  // Closes stdin, reads stdout and stderr to their ends (both at once when both are piped),
  // then waits. A failing read is a broken invariant and panics.
  io::Result<Output> wait_with_output() &&;

  // The child's pidfd, when the command asked for one and the system gave it; otherwise
  // Uncategorized "no pidfd was created.".
  io::Result<os::fd::BorrowedFd> pidfd() const;
  // The pidfd as its own owner, or this child back when there is none.
  core::result::Result<os::linux::process::PidFd, Child> into_pidfd() &&;

 private:
  sys::process::unix::Process handle_;
};

// The calling process's id.
u32 id();

}  // namespace vela::std::process

namespace vela::core::fmt {
template <>
struct Debug<::vela::std::process::ChildStdin> {
  static Result fmt(const ::vela::std::process::ChildStdin&, Formatter& f) {
    return f.write_str("ChildStdin { .. }");
  }
};
template <>
struct Debug<::vela::std::process::ChildStdout> {
  static Result fmt(const ::vela::std::process::ChildStdout&, Formatter& f) {
    return f.write_str("ChildStdout { .. }");
  }
};
template <>
struct Debug<::vela::std::process::ChildStderr> {
  static Result fmt(const ::vela::std::process::ChildStderr&, Formatter& f) {
    return f.write_str("ChildStderr { .. }");
  }
};
// Child { stdin: Some(ChildStdin { .. }), stdout: None, stderr: None, .. }
template <>
struct Debug<::vela::std::process::Child> {
  static Result fmt(const ::vela::std::process::Child& c, Formatter& f);
};
// Output { status: ExitStatus(unix_wait_status(0)), stdout: "text\n", stderr: [255, 10] }:
// each stream as quoted text when it is UTF-8, as a list of bytes otherwise.
template <>
struct Debug<::vela::std::process::Output> {
  static Result fmt(const ::vela::std::process::Output& o, Formatter& f);
};
}  // namespace vela::core::fmt
