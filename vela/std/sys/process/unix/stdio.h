// The standard streams of a spawn: what the caller asked for (Stdio), what the child gets
// (ChildStdio), and the parent's ends of the pipes made for it (StdioPipes).
//
//   Stdio        ChildStdio                           the parent keeps
//   Inherit      Inherit                              nothing
//   Null         Owned: /dev/null, read-only for      nothing
//                stdin, write-only for the others
//   MakePipe     Owned: the child's end of a new      the other end
//                pipe
//   Fd (> 2)     Explicit: that descriptor            nothing; it stays the caller's
//   Fd (0-2),    Owned: a duplicate numbered 3 or     nothing
//   StaticFd     more
//
// Every descriptor made here is close-on-exec. The child's streams are wired in the order 0,
// 1, 2 with dup2, so a source numbered 0-2 is first copied above 2: wiring stdout could
// otherwise overwrite the descriptor stderr is still to take (stdout and stderr swapped).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::process::unix {

using fd::unix::FileDesc;

class ChildStdio;
struct ChildPair;

class Stdio {
 public:
  enum class Kind : u8 { Inherit = 0, Null = 1, MakePipe = 2, Fd = 3, StaticFd = 4 };

  static Stdio inherit() { return Stdio(Kind::Inherit); }
  static Stdio null() { return Stdio(Kind::Null); }
  static Stdio make_pipe() { return Stdio(Kind::MakePipe); }
  // An owned descriptor the child's stream becomes (a pipe end, a file).
  static Stdio fd(os::fd::OwnedFd fd) {
    Stdio s(Kind::Fd);
    s.owned_.emplace(static_cast<os::fd::OwnedFd&&>(fd));
    return s;
  }
  // A descriptor the caller keeps open, such as the parent's own standard output.
  static Stdio static_fd(os::fd::BorrowedFd fd) {
    Stdio s(Kind::StaticFd);
    s.borrowed_ = fd.as_raw_fd();
    return s;
  }

  Kind kind() const { return kind_; }
  // The descriptor of Fd and StaticFd, -1 for the others.
  os::fd::RawFd raw_fd() const;
  // The descriptor of Fd; null for the others.
  const os::fd::OwnedFd* owned_fd() const { return owned_.as_ptr(); }

  // What the child gets for this stream and, for a pipe, the parent's end. `readable` is true
  // for stdin (the child reads it).
  io::Result<ChildPair> to_child_stdio(bool readable) const;

 private:
  explicit Stdio(Kind k) : kind_(k) {}
  Kind kind_;
  Option<os::fd::OwnedFd> owned_;
  os::fd::RawFd borrowed_ = -1;
};

class ChildStdio {
 public:
  enum class Kind : u8 { Inherit, Explicit, Owned };

  static ChildStdio inherit() { return ChildStdio(Kind::Inherit, -1); }
  // The parent's descriptor itself: the child's stream is a copy of it, the parent keeps it.
  static ChildStdio explicit_(os::fd::RawFd fd) { return ChildStdio(Kind::Explicit, fd); }
  // A descriptor made for this spawn, closed by the parent once the child has it.
  static ChildStdio owned(FileDesc fd) {
    ChildStdio c(Kind::Owned, fd.as_raw_fd());
    c.owned_.emplace(static_cast<FileDesc&&>(fd));
    return c;
  }

  Kind kind() const { return kind_; }
  // The descriptor to place on 0, 1 or 2; -1 for Inherit.
  os::fd::RawFd fd() const { return fd_; }

 private:
  ChildStdio(Kind k, os::fd::RawFd fd) : kind_(k), fd_(fd) {}
  Kind kind_;
  os::fd::RawFd fd_;
  Option<FileDesc> owned_;
};

struct ChildPair {
  ChildStdio child;
  Option<FileDesc> ours;
};

// The child's three streams.
struct ChildPipes {
  ChildStdio stdin;
  ChildStdio stdout;
  ChildStdio stderr;
};

// The parent's ends of the pipes, for the streams that were piped.
struct StdioPipes {
  Option<FileDesc> stdin;
  Option<FileDesc> stdout;
  Option<FileDesc> stderr;
};

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {
// Inherit, Null, MakePipe, Fd(OwnedFd { fd: 5 }), StaticFd(BorrowedFd { fd: 1 })
template <>
struct Debug<::vela::std::sys::process::unix::Stdio> {
  static Result fmt(const ::vela::std::sys::process::unix::Stdio& s, Formatter& f);
};
}  // namespace vela::core::fmt
