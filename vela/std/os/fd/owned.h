// OwnedFd and BorrowedFd: a descriptor that is closed when its owner goes, and a borrowed one
// that is only valid while its owner lives.
//
// An OwnedFd never holds -1; making one from -1 fails the assertion "fd != -1". Dropping it
// closes the descriptor and ignores the result. Duplicates (try_clone, try_clone_to_owned) are
// made with F_DUPFD_CLOEXEC from number 3 up, so they are close-on-exec and never take the
// place of a standard descriptor.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

namespace vela::std::os::fd {

using RawFd = i32;

namespace owned {

class OwnedFd;

class BorrowedFd {
 public:
  // Borrows `fd`, which the caller keeps open for as long as the borrow is used.
  static constexpr BorrowedFd borrow_raw(RawFd fd) { return BorrowedFd(fd); }

  constexpr RawFd as_raw_fd() const { return fd_; }
  // A new owned descriptor for the same open file.
  io::Result<OwnedFd> try_clone_to_owned() const;

 private:
  constexpr explicit BorrowedFd(RawFd fd) : fd_(fd) {}
  RawFd fd_;
};

class OwnedFd {
 public:
  // Takes ownership of `fd`, which must be open and not -1.
  static OwnedFd from_raw_fd(RawFd fd);

  OwnedFd(OwnedFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  OwnedFd& operator=(OwnedFd&& o) noexcept {
    if (this != &o) {
      close_now();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { close_now(); }

  RawFd as_raw_fd() const { return fd_; }
  BorrowedFd as_fd() const { return BorrowedFd::borrow_raw(fd_); }
  // Gives up ownership without closing.
  RawFd into_raw_fd() && {
    RawFd fd = fd_;
    fd_ = -1;
    return fd;
  }
  io::Result<OwnedFd> try_clone() const { return as_fd().try_clone_to_owned(); }

 private:
  explicit OwnedFd(RawFd fd) : fd_(fd) {}
  void close_now();

  RawFd fd_;  // -1 only once moved from
};

}  // namespace owned

using owned::BorrowedFd;
using owned::OwnedFd;

}  // namespace vela::std::os::fd

namespace vela::core::fmt {

// OwnedFd { fd: 3 }
template <>
struct Debug<::vela::std::os::fd::OwnedFd> {
  static Result fmt(const ::vela::std::os::fd::OwnedFd& fd, Formatter& f);
};
// BorrowedFd { fd: 3 }
template <>
struct Debug<::vela::std::os::fd::BorrowedFd> {
  static Result fmt(const ::vela::std::os::fd::BorrowedFd& fd, Formatter& f);
};

}  // namespace vela::core::fmt
