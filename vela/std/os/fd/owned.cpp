/*
 * Duplicates, adopts, closes and prints descriptors. The value -1 marks an owner with nothing left
 * to close, so adoption refuses it and closing ends by storing it.
 */
#include "vela/std/os/fd/owned.h"

#include "vela/core/panicking/assert.h"
#include "vela/std/sys/fd/raw.h"

namespace vela::std::os::fd::owned {

io::Result<OwnedFd> BorrowedFd::try_clone_to_owned() const {
  io::Result<i32> fd = sys::fd::unix::duplicate_cloexec(fd_, 3);
  VELA_IO_TRY(fd);
  return Ok(OwnedFd::from_raw_fd(*fd));
}

OwnedFd OwnedFd::from_raw_fd(RawFd fd) {
  VELA_ASSERT(fd != -1);
  return OwnedFd(fd);
}

void OwnedFd::close_now() {
  // An owner that was moved from or gave up its descriptor holds -1, so its destructor stops here.
  if (fd_ == -1) return;
  (void)sys::fd::unix::close(fd_);
  // Without this, a later close_now could close an unrelated descriptor that reused the number.
  fd_ = -1;
}

}  // namespace vela::std::os::fd::owned

namespace vela::core::fmt {

Result Debug<::vela::std::os::fd::OwnedFd>::fmt(const ::vela::std::os::fd::OwnedFd& fd,
                                                Formatter& f) {
  return f.debug_struct("OwnedFd").field("fd", fd.as_raw_fd()).finish();
}

Result Debug<::vela::std::os::fd::BorrowedFd>::fmt(const ::vela::std::os::fd::BorrowedFd& fd,
                                                   Formatter& f) {
  return f.debug_struct("BorrowedFd").field("fd", fd.as_raw_fd()).finish();
}

}  // namespace vela::core::fmt
