#include "vela/std/sys/pal/unix/init.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "vela/std/sys/pal/unix/on_broken_pipe.h"

namespace vela::std::sys::pal::unix {

Atomic<bool> ON_BROKEN_PIPE_FLAG_USED{false};

namespace {

// Fills the lowest free descriptor (the closed standard one) with the null device: a duplicate
// of the one opened earlier in this pass, or a fresh open.
void open_null_device(int& opened) {
  if (opened != -1 && ::dup(opened) != -1) return;
  int fd = ::open("/dev/null", O_RDWR, 0);
  if (fd == -1) ::abort();  // standard error itself may be closed: no message
  opened = fd;
}

}  // namespace

void sanitize_standard_fds() {
  struct pollfd pfds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  int opened = -1;
  for (;;) {
    if (::poll(pfds, 3, 0) != -1) break;
    int err = errno;
    if (err == EINTR) continue;
    if (err == EINVAL || err == EAGAIN || err == ENOMEM) {
      // Too many descriptors or a temporary shortage: probe each one instead.
      for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) open_null_device(opened);
      return;
    }
    ::abort();
  }
  for (const struct pollfd& p : pfds)
    if (p.revents & POLLNVAL) open_null_device(opened);
}

bool set_sigpipe_handler(SigpipeHandler handler) {
  return ::signal(SIGPIPE, handler == SigpipeHandler::Default ? SIG_DFL : SIG_IGN) != SIG_ERR;
}

}  // namespace vela::std::sys::pal::unix
