#include "vela/std/io/pipe.h"

#include "vela/std/sys/pipe/unix.h"

namespace vela::std::io {

Result<PipeReader> PipeReader::try_clone() const {
  Result<os::fd::OwnedFd> fd = fd_.as_inner().try_clone();
  VELA_IO_TRY(fd);
  return Ok(PipeReader(::std::move(*fd)));
}

Result<PipeWriter> PipeWriter::try_clone() const {
  Result<os::fd::OwnedFd> fd = fd_.as_inner().try_clone();
  VELA_IO_TRY(fd);
  return Ok(PipeWriter(::std::move(*fd)));
}

Result<PipePair> pipe() {
  Result<sys::pipe::unix::AnonPipe> p = sys::pipe::unix::anon_pipe();
  VELA_IO_TRY(p);
  return Ok(PipePair{PipeReader(::std::move(p->read).into_inner()),
                     PipeWriter(::std::move(p->write).into_inner())});
}

}  // namespace vela::std::io
