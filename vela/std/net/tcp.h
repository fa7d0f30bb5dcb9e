// TcpStream and TcpListener: TCP connections and the sockets that accept them.
//
//   io::Result<TcpListener> listener = TcpListener::bind("127.0.0.1:0");
//   io::Result<TcpStream> client = TcpStream::connect(*listener->local_addr());
//   io::Result<TcpListener::Accepted> server = listener->accept();   // {stream, addr}
//
// connect and bind take anything ToSocketAddrs accepts and try its addresses in order, keeping
// the first that works and otherwise the last error. Every descriptor is close-on-exec from
// birth. A stream is an io::Read and an io::Write; reads are recv, writes are send with
// MSG_NOSIGNAL, so writing to a peer that has gone away fails with BrokenPipe and never raises
// SIGPIPE. The const read and write members let several threads share one stream (the socket
// holds only its descriptor); try_clone gives a second owner of the same connection.
//
// Timeouts: none means block forever; a zero duration is refused ("cannot set a 0 duration
// timeout"); anything shorter than a microsecond becomes one microsecond. An expired read or
// write timeout fails with WouldBlock (EAGAIN).
#pragma once

#include <utility>

#include "vela/core/fmt/formatter.h"
#include "vela/core/io/borrowed_buf.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/net/shutdown.h"
#include "vela/std/net/socket_addr.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

namespace vela::std::net::tcp {

using core::net::SocketAddr;
using core::time::Duration;
using os::fd::RawFd;
using sys::net::Shutdown;
using sys::net::Socket;

class TcpStream final : public io::Read, public io::Write {
 public:
  // Connects to the first address of `addr` that accepts (see each_addr).
  template <class A>
  static io::Result<TcpStream> connect(const A& addr) {
    return connect_addrs(to_socket_addrs(addr));
  }
  static io::Result<TcpStream> connect_addrs(io::Result<SocketAddrIter>&& addrs);
  // One address, giving up after `timeout` (which must not be zero): a refusal is the
  // kernel's error (ConnectionRefused), running out of time TimedOut "connection timed out".
  static io::Result<TcpStream> connect_timeout(const SocketAddr& addr, Duration timeout);

  explicit TcpStream(Socket socket) : socket_(::std::move(socket)) {}
  TcpStream(TcpStream&&) = default;
  TcpStream& operator=(TcpStream&&) = default;
  static TcpStream from_raw_fd(RawFd fd) { return TcpStream(Socket::from_raw_fd(fd)); }

  [[nodiscard]] io::Result<SocketAddr> peer_addr() const { return socket_.peer_addr(); }
  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return socket_.socket_addr(); }
  io::Result<Unit> shutdown(Shutdown how) const { return socket_.shutdown(how); }
  // A second stream over the same connection (F_DUPFD_CLOEXEC).
  [[nodiscard]] io::Result<TcpStream> try_clone() const;

  io::Result<Unit> set_read_timeout(Option<Duration> t) const {
    return socket_.set_timeout(t, sys::net::TimeoutKind::Read);
  }
  io::Result<Unit> set_write_timeout(Option<Duration> t) const {
    return socket_.set_timeout(t, sys::net::TimeoutKind::Write);
  }
  [[nodiscard]] io::Result<Option<Duration>> read_timeout() const {
    return socket_.timeout(sys::net::TimeoutKind::Read);
  }
  [[nodiscard]] io::Result<Option<Duration>> write_timeout() const {
    return socket_.timeout(sys::net::TimeoutKind::Write);
  }
  // Bytes waiting to be read, left waiting.
  io::Result<usize> peek(MutSlice<u8> buf) const { return socket_.peek(buf); }
  // SO_LINGER in whole seconds.
  io::Result<Unit> set_linger(Option<Duration> linger) const { return socket_.set_linger(linger); }
  [[nodiscard]] io::Result<Option<Duration>> linger() const { return socket_.linger(); }
  io::Result<Unit> set_nodelay(bool nodelay) const { return socket_.set_nodelay(nodelay); }
  [[nodiscard]] io::Result<bool> nodelay() const { return socket_.nodelay(); }
  io::Result<Unit> set_ttl(u32 ttl) const { return socket_.set_ttl(ttl); }
  [[nodiscard]] io::Result<u32> ttl() const { return socket_.ttl(); }
  // The pending socket error, which reading clears.
  [[nodiscard]] io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<Unit> set_nonblocking(bool nonblocking) const {
    return socket_.set_nonblocking(nonblocking);
  }

  // Reads and writes through a shared stream.
  io::Result<usize> read(MutSlice<u8> buf) const { return socket_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) const {
    return socket_.read_vectored(bufs);
  }
  io::Result<usize> write(Slice<u8> buf) const { return socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) const {
    return socket_.write_vectored(bufs);
  }

  io::Result<usize> read(MutSlice<u8> buf) override { return socket_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return socket_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<Unit> read_buf(io::BorrowedCursor cursor) override { return socket_.read_buf(cursor); }
  io::Result<usize> write(Slice<u8> buf) override { return socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) override {
    return socket_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  // Nothing is held back.
  io::Result<Unit> flush() override { return Ok(); }

  // For io::copy's in-kernel paths (splice to and from a pipe, sendfile from a file).
  io::CopyFd copy_properties() const {
    return io::CopyFd{socket_.as_raw_fd(), sys::pal::unix::kernel_copy::FdMeta::socket()};
  }

  const Socket& socket() const { return socket_; }
  Socket into_socket() && { return ::std::move(socket_); }
  RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  Socket socket_;
};

class TcpListener;
class IntoIncoming;

// accept results, one per call of next, forever; each item is a stream or an error.
class Incoming {
 public:
  explicit Incoming(const TcpListener& listener) : listener_(&listener) {}
  Option<io::Result<TcpStream>> next();

 private:
  const TcpListener* listener_;
};

class TcpListener {
 public:
  // A new connection and its peer's address.
  struct Accepted {
    TcpStream stream;
    SocketAddr addr;
  };

  // Listens on the first address of `addr` that can be bound: socket, SO_REUSEADDR, bind,
  // listen with a backlog of 128.
  template <class A>
  static io::Result<TcpListener> bind(const A& addr) {
    return bind_addrs(to_socket_addrs(addr));
  }
  static io::Result<TcpListener> bind_addrs(io::Result<SocketAddrIter>&& addrs);

  explicit TcpListener(Socket socket) : socket_(::std::move(socket)) {}
  static TcpListener from_raw_fd(RawFd fd) { return TcpListener(Socket::from_raw_fd(fd)); }

  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return socket_.socket_addr(); }
  [[nodiscard]] io::Result<TcpListener> try_clone() const;
  // Waits for a connection (accept4 with SOCK_CLOEXEC, retried on EINTR).
  io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(*this); }
  // The same, owning the listener.
  IntoIncoming into_incoming() &&;

  io::Result<Unit> set_ttl(u32 ttl) const { return socket_.set_ttl(ttl); }
  [[nodiscard]] io::Result<u32> ttl() const { return socket_.ttl(); }
  io::Result<Unit> set_only_v6(bool only_v6) const { return socket_.set_only_v6(only_v6); }
  [[nodiscard]] io::Result<bool> only_v6() const { return socket_.only_v6(); }
  [[nodiscard]] io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<Unit> set_nonblocking(bool nonblocking) const {
    return socket_.set_nonblocking(nonblocking);
  }

  const Socket& socket() const { return socket_; }
  RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  Socket socket_;
};

// The endless accept iterator that owns its listener.
class IntoIncoming {
 public:
  explicit IntoIncoming(TcpListener listener) : listener_(::std::move(listener)) {}
  Option<io::Result<TcpStream>> next();

 private:
  TcpListener listener_;
};

}  // namespace vela::std::net::tcp

namespace vela::std::net {
using tcp::Incoming;
using tcp::IntoIncoming;
using tcp::TcpListener;
using tcp::TcpStream;
}  // namespace vela::std::net

namespace vela::core::fmt {

// TcpStream { addr: 127.0.0.1:40000, peer: 127.0.0.1:8080, fd: 3 }; an address that cannot be
// read is left out.
template <>
struct Debug<::vela::std::net::TcpStream> {
  static Result fmt(const ::vela::std::net::TcpStream& s, Formatter& f);
};
// TcpListener { addr: 127.0.0.1:8080, fd: 3 }
template <>
struct Debug<::vela::std::net::TcpListener> {
  static Result fmt(const ::vela::std::net::TcpListener& s, Formatter& f);
};

}  // namespace vela::core::fmt
