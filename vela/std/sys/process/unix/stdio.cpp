/*
 * Turns each requested stream into what a spawn needs: to_child_stdio branches on the kind, then
 * opens /dev/null, makes a pipe, or lends or copies an existing descriptor, and pairs the child's
 * side with the parent's end, if any. The first failed step returns its error at once. The Stdio
 * itself is left unchanged by the conversion, and the debug formatter prints its kind with the
 * descriptor where there is one.
 */
#include "vela/std/sys/process/unix/stdio.h"

#include <fcntl.h>

#include <utility>

#include "vela/core/fmt/builders.h"
#include "vela/std/sys/fd/raw.h"
#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/pipe/unix.h"

namespace vela::std::sys::process::unix {

namespace {

// "/dev/null", close-on-exec, read-only or write-only. open(2) on a character device does not
// block; EINTR is retried all the same.
io::Result<FileDesc> open_dev_null(bool readable) {
  int flags = (readable ? O_RDONLY : O_WRONLY) | O_CLOEXEC;
  // Without O_CREAT the mode argument has no effect.
  io::Result<int> fd = pal::unix::cvt_r([&] { return ::open("/dev/null", flags, 0666); });
  VELA_IO_TRY(fd);
  return Ok(FileDesc::from_raw_fd(*fd));
}

// A close-on-exec copy numbered 3 or more, so wiring 0-2 in the child cannot overwrite it.
io::Result<ChildPair> duplicated(os::fd::RawFd fd) {
  io::Result<i32> dup = fd::unix::duplicate_cloexec(fd, 3);
  VELA_IO_TRY(dup);
  return Ok(ChildPair{ChildStdio::owned(FileDesc::from_raw_fd(*dup)), None});
}

}  // namespace

os::fd::RawFd Stdio::raw_fd() const {
  if (kind_ == Kind::Fd) return owned_->as_raw_fd();
  if (kind_ == Kind::StaticFd) return borrowed_;
  return -1;
}

io::Result<ChildPair> Stdio::to_child_stdio(bool readable) const {
  switch (kind_) {
    case Kind::Inherit:
      return Ok(ChildPair{ChildStdio::inherit(), None});
    case Kind::Null: {
      io::Result<FileDesc> fd = open_dev_null(readable);
      VELA_IO_TRY(fd);
      return Ok(ChildPair{ChildStdio::owned(::std::move(*fd)), None});
    }
    case Kind::MakePipe: {
      io::Result<pipe::unix::AnonPipe> p = pipe::unix::anon_pipe();
      VELA_IO_TRY(p);
      // Stdin is the stream the child reads, so it takes the read end and the parent writes; for
      // stdout and stderr the ends swap.
      if (readable)
        return Ok(ChildPair{ChildStdio::owned(::std::move(p->read)),
                            Option<FileDesc>(::std::move(p->write))});
      return Ok(ChildPair{ChildStdio::owned(::std::move(p->write)),
                          Option<FileDesc>(::std::move(p->read))});
    }
    case Kind::Fd: {
      os::fd::RawFd fd = owned_->as_raw_fd();
      // Descriptor 5 is lent by number alone, so this Stdio must stay alive until the child has
      // it; descriptor 1 is copied instead.
      if (fd > 2) return Ok(ChildPair{ChildStdio::explicit_(fd), None});
      return duplicated(fd);
    }
    case Kind::StaticFd:
      return duplicated(borrowed_);
  }
  // The cases cover every Kind; reaching this point with a new one would be undefined behaviour.
  __builtin_unreachable();
}

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {

Result Debug<::vela::std::sys::process::unix::Stdio>::fmt(
    const ::vela::std::sys::process::unix::Stdio& s, Formatter& f) {
  using Kind = ::vela::std::sys::process::unix::Stdio::Kind;
  switch (s.kind()) {
    case Kind::Inherit:
      return f.write_str("Inherit");
    case Kind::Null:
      return f.write_str("Null");
    case Kind::MakePipe:
      return f.write_str("MakePipe");
    case Kind::Fd:
      return f.debug_tuple("Fd").field(*s.owned_fd()).finish();
    case Kind::StaticFd: {
      auto fd = ::vela::std::os::fd::BorrowedFd::borrow_raw(s.raw_fd());
      return f.debug_tuple("StaticFd").field(fd).finish();
    }
  }
  return f.write_str("?");
}

}  // namespace vela::core::fmt
