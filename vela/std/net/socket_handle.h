// The parts every socket type shares, written once over its one Socket.
//
// SocketHandle: the descriptor, duplication (try_clone, close-on-exec), non-blocking mode and
// the pending error. TimedSocket adds the read and write timeouts and peeking, for the types
// that move data. SocketStream adds io::Read and io::Write over recv and send (MSG_NOSIGNAL),
// with const forms for threads that share one stream, shutdown, and the copy properties that
// let io::copy use the in-kernel paths. Incoming is the endless accept iterator of a
// listener. Each is a base of the public types (TcpStream, UnixStream, UdpSocket, ...), named
// after the type itself so that try_clone returns it.
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/io/borrowed_buf.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"
#include "vela/types.h"

namespace vela::std::net::socket_handle {

using core::time::Duration;
using os::fd::RawFd;
using sys::net::Shutdown;
using sys::net::Socket;

template <class Self>
class SocketHandle {
 public:
  explicit SocketHandle(Socket socket) : socket_(::std::move(socket)) {}
  static Self from_raw_fd(RawFd fd) { return Self(Socket::from_raw_fd(fd)); }

  // A second owner of the same socket (F_DUPFD_CLOEXEC).
  [[nodiscard]] io::Result<Self> try_clone() const {
    io::Result<Socket> s = socket_.duplicate();
    VELA_IO_TRY(s);
    return Ok(Self(::std::move(*s)));
  }
  io::Result<Unit> set_nonblocking(bool nonblocking) const {
    return socket_.set_nonblocking(nonblocking);
  }
  // The pending socket error, which reading clears.
  [[nodiscard]] io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }

  const Socket& socket() const { return socket_; }
  RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 protected:
  Socket socket_;
};

template <class Self>
class TimedSocket : public SocketHandle<Self> {
 public:
  using SocketHandle<Self>::SocketHandle;

  // None blocks forever; zero is refused; below a microsecond becomes one microsecond. An
  // expired timeout fails the call with WouldBlock.
  io::Result<Unit> set_read_timeout(Option<Duration> t) const {
    return this->socket_.set_timeout(t, sys::net::TimeoutKind::Read);
  }
  io::Result<Unit> set_write_timeout(Option<Duration> t) const {
    return this->socket_.set_timeout(t, sys::net::TimeoutKind::Write);
  }
  [[nodiscard]] io::Result<Option<Duration>> read_timeout() const {
    return this->socket_.timeout(sys::net::TimeoutKind::Read);
  }
  [[nodiscard]] io::Result<Option<Duration>> write_timeout() const {
    return this->socket_.timeout(sys::net::TimeoutKind::Write);
  }
  // Bytes waiting to be read, left waiting.
  io::Result<usize> peek(MutSlice<u8> buf) const { return this->socket_.peek(buf); }
};

template <class Self>
class SocketStream : public io::Read, public io::Write, public TimedSocket<Self> {
 public:
  explicit SocketStream(Socket socket) : TimedSocket<Self>(::std::move(socket)) {}
  SocketStream(SocketStream&&) = default;
  SocketStream& operator=(SocketStream&&) = default;

  io::Result<Unit> shutdown(Shutdown how) const { return this->socket_.shutdown(how); }

  // Reads and writes through a shared stream.
  io::Result<usize> read(MutSlice<u8> buf) const { return this->socket_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) const {
    return this->socket_.read_vectored(bufs);
  }
  io::Result<usize> write(Slice<u8> buf) const { return this->socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) const {
    return this->socket_.write_vectored(bufs);
  }

  io::Result<usize> read(MutSlice<u8> buf) override { return this->socket_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return this->socket_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<Unit> read_buf(io::BorrowedCursor cursor) override {
    return this->socket_.read_buf(cursor);
  }
  io::Result<usize> write(Slice<u8> buf) override { return this->socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) override {
    return this->socket_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  // Nothing is held back.
  io::Result<Unit> flush() override { return Ok(); }

  // For io::copy's in-kernel paths (splice to and from a pipe, sendfile from a file).
  io::CopyFd copy_properties() const {
    return io::CopyFd{this->socket_.as_raw_fd(), sys::pal::unix::kernel_copy::FdMeta::socket()};
  }
};

// accept results of a listener (a pointer to it, or the listener itself), one per call of
// next, forever; each item is a stream or an error.
template <class Listener, class Stream, class Holder = const Listener*>
class Incoming {
 public:
  explicit Incoming(Holder listener) : listener_(::std::move(listener)) {}
  Option<io::Result<Stream>> next() {
    auto a = get().accept();
    if (a.is_err()) return Option<io::Result<Stream>>(Err(::std::move(a).error()));
    return Option<io::Result<Stream>>(Ok(::std::move(a->stream)));
  }

 private:
  const Listener& get() const {
    if constexpr (::std::is_pointer_v<Holder>)
      return *listener_;
    else
      return listener_;
  }
  Holder listener_;
};

}  // namespace vela::std::net::socket_handle
