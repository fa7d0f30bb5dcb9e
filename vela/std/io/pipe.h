// io::pipe: an anonymous pipe as a reader end and a writer end.
//
//   auto p = io::pipe();               // io::Result<io::PipePair>
//   auto& [reader, writer] = *p;
//
// Both ends are close-on-exec descriptors. Reads and writes are single system calls (the
// FileDesc operations); the loops of Read and Write retry interruptions. A reader sees the end
// of input once every writer end is closed.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace vela::std::io {

// The descriptor and what the copy code knows about it, for io::copy's in-kernel paths.
struct CopyFd {
  os::fd::RawFd fd;
  sys::pal::unix::kernel_copy::FdMeta meta;
};

// What both ends share: the owned descriptor, duplication and the copy properties.
template <class End>
class PipeEnd {
 public:
  explicit PipeEnd(os::fd::OwnedFd fd) : fd_(static_cast<os::fd::OwnedFd&&>(fd)) {}

  // Another end for the same pipe (a close-on-exec duplicate).
  Result<End> try_clone() const {
    Result<os::fd::OwnedFd> fd = fd_.as_inner().try_clone();
    VELA_IO_TRY(fd);
    return Ok(End(static_cast<os::fd::OwnedFd&&>(*fd)));
  }
  os::fd::BorrowedFd as_fd() const { return fd_.as_fd(); }
  os::fd::RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  os::fd::OwnedFd into_owned() && {
    return static_cast<sys::fd::unix::FileDesc&&>(fd_).into_inner();
  }
  CopyFd copy_properties() const {
    return CopyFd{fd_.as_raw_fd(), sys::pal::unix::kernel_copy::FdMeta::pipe()};
  }

 protected:
  sys::fd::unix::FileDesc fd_;
};

class PipeReader final : public Read, public PipeEnd<PipeReader> {
 public:
  // Takes over a descriptor (normally the read end of a pipe).
  explicit PipeReader(os::fd::OwnedFd fd) : PipeEnd(static_cast<os::fd::OwnedFd&&>(fd)) {}

  Result<usize> read(MutSlice<u8> buf) override { return fd_.read(buf); }
  Result<usize> read_vectored(MutSlice<IoSliceMut> bufs) override {
    return fd_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  Result<Unit> read_buf(BorrowedCursor cursor) override { return fd_.read_buf(cursor); }
  Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override {
    return fd_.read_to_end(buf);
  }
};

class PipeWriter final : public Write, public PipeEnd<PipeWriter> {
 public:
  // Takes over a descriptor (normally the write end of a pipe).
  explicit PipeWriter(os::fd::OwnedFd fd) : PipeEnd(static_cast<os::fd::OwnedFd&&>(fd)) {}

  Result<usize> write(Slice<u8> buf) override { return fd_.write(buf); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) override { return fd_.write_vectored(bufs); }
  bool is_write_vectored() const override { return true; }
  // Nothing is held back.
  Result<Unit> flush() override { return Ok(); }
};

struct PipePair {
  PipeReader reader;
  PipeWriter writer;
};

// A new pipe (pipe2 with O_CLOEXEC).
Result<PipePair> pipe();

}  // namespace vela::std::io
