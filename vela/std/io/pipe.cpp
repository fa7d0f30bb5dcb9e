/*
 * Moves ownership of the system layer's two descriptors into a reader and a writer, or passes on
 * the failure.
 */
#include "vela/std/io/pipe.h"

#include "vela/std/sys/pipe/unix.h"

namespace vela::std::io {

Result<PipePair> pipe() {
  Result<sys::pipe::unix::AnonPipe> p = sys::pipe::unix::anon_pipe();
  VELA_IO_TRY(p);
  return Ok(PipePair{PipeReader(::std::move(p->read).into_inner()),
                     PipeWriter(::std::move(p->write).into_inner())});
}

}  // namespace vela::std::io
