// Anonymous pipes: pipe2 with O_CLOEXEC, so neither end leaks into child programs.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/sys/fd/unix.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pipe::unix {

struct AnonPipe {
  fd::unix::FileDesc read;
  fd::unix::FileDesc write;
};

// pipe2(2) with O_CLOEXEC. Errors: EMFILE/ENFILE (Uncategorized). Never blocks; EINTR is not
// possible. Safe after fork.
io::Result<AnonPipe> anon_pipe();

}  // namespace vela::std::sys::pipe::unix
