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

#include "vela/core/mem/move.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/std/io/error.h"
#include "vela/std/net/shutdown.h"
#include "vela/std/net/socket_addr.h"
#include "vela/std/net/socket_handle.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

namespace vela::std::net::tcp {

using core::net::SocketAddr;
using core::time::Duration;
using sys::net::Socket;

class TcpStream final : public socket_handle::SocketStream<TcpStream> {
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

  explicit TcpStream(Socket socket) : SocketStream(::std::move(socket)) {}

  [[nodiscard]] io::Result<SocketAddr> peer_addr() const { return socket_.peer_addr(); }
  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return socket_.socket_addr(); }
  // SO_LINGER in whole seconds.
  io::Result<Unit> set_linger(Option<Duration> linger) const { return socket_.set_linger(linger); }
  [[nodiscard]] io::Result<Option<Duration>> linger() const { return socket_.linger(); }
  io::Result<Unit> set_nodelay(bool nodelay) const { return socket_.set_nodelay(nodelay); }
  [[nodiscard]] io::Result<bool> nodelay() const { return socket_.nodelay(); }
  io::Result<Unit> set_ttl(u32 ttl) const { return socket_.set_ttl(ttl); }
  [[nodiscard]] io::Result<u32> ttl() const { return socket_.ttl(); }
};

class TcpListener;
using Incoming = socket_handle::Incoming<TcpListener, TcpStream>;
// The endless accept iterator that owns its listener.
using IntoIncoming = socket_handle::Incoming<TcpListener, TcpStream, TcpListener>;

class TcpListener : public socket_handle::SocketHandle<TcpListener> {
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

  explicit TcpListener(Socket socket) : SocketHandle(::std::move(socket)) {}

  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return socket_.socket_addr(); }
  // Waits for a connection (accept4 with SOCK_CLOEXEC, retried on EINTR).
  io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(this); }
  // The same, owning the listener.
  IntoIncoming into_incoming() &&;

  io::Result<Unit> set_ttl(u32 ttl) const { return socket_.set_ttl(ttl); }
  [[nodiscard]] io::Result<u32> ttl() const { return socket_.ttl(); }
  io::Result<Unit> set_only_v6(bool only_v6) const { return socket_.set_only_v6(only_v6); }
  [[nodiscard]] io::Result<bool> only_v6() const { return socket_.only_v6(); }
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
