/*
 * Hands descriptor calls straight to the C library and turns their return values into results
 * through the cvt helpers.
 */
#include "vela/std/sys/fd/raw.h"

#include <fcntl.h>
#include <unistd.h>

#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::fd::unix {

io::Result<Unit> close(i32 fd) {
  return pal::unix::cvt_unit(::close(fd));
}

io::Result<i32> duplicate_cloexec(i32 fd, i32 min) {
  return pal::unix::cvt(::fcntl(fd, F_DUPFD_CLOEXEC, min));
}

}  // namespace vela::std::sys::fd::unix
