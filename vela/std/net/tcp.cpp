/*
 * Opens TCP sockets and wraps them as streams and listeners. The address-list forms of connect and
 * bind give each_addr a helper that makes a new socket per address, so a failed attempt leaves
 * nothing behind for the next. The timed connect takes a single address and skips that loop.
 * Accepting yields a stream with its peer's address, and the Debug code queries addresses at the
 * moment it prints.
 */
#include "vela/std/net/tcp.h"

#include "vela/core/fmt/builders.h"

namespace vela::std::net::tcp {
namespace {

// Backlog of the listen queue of a TCP listener.
constexpr i32 LISTEN_BACKLOG = 128;

io::Result<TcpStream> connect_one(const SocketAddr& addr) {
  io::Result<Socket> s = Socket::new_(addr, sys::net::SockType::Stream);
  VELA_IO_TRY(s);
  io::Result<Unit> r = s->connect(addr);
  VELA_IO_TRY(r);  // the socket closes as it goes
  return Ok(TcpStream(::std::move(*s)));
}

io::Result<TcpListener> bind_one(const SocketAddr& addr) {
  io::Result<Socket> s = Socket::new_(addr, sys::net::SockType::Stream);
  VELA_IO_TRY(s);
  // Rebinding the port of a listener that has just gone (its connections still in TIME_WAIT)
  // should not fail.
  io::Result<Unit> r = s->set_reuse_addr(true);
  VELA_IO_TRY(r);
  // The kernel consults SO_REUSEADDR during bind, so it has to be set by now; listen follows so
  // that the queue opens on the requested address.
  r = s->bind(addr);
  VELA_IO_TRY(r);
  r = s->listen(LISTEN_BACKLOG);
  VELA_IO_TRY(r);
  return Ok(TcpListener(::std::move(*s)));
}

}  // namespace

io::Result<TcpStream> TcpStream::connect_addrs(io::Result<SocketAddrIter>&& addrs) {
  return each_addr(::std::move(addrs), connect_one);
}

io::Result<TcpStream> TcpStream::connect_timeout(const SocketAddr& addr, Duration timeout) {
  io::Result<Socket> s = Socket::new_(addr, sys::net::SockType::Stream);
  VELA_IO_TRY(s);
  io::Result<Unit> r = s->connect_timeout(addr, timeout);
  VELA_IO_TRY(r);
  return Ok(TcpStream(::std::move(*s)));
}

io::Result<TcpListener> TcpListener::bind_addrs(io::Result<SocketAddrIter>&& addrs) {
  return each_addr(::std::move(addrs), bind_one);
}

io::Result<TcpListener::Accepted> TcpListener::accept() const {
  sys::net::connection::socket::SockaddrStorage storage;
  // Goes in as the capacity of `storage` and comes back as the size of the address written, which
  // the conversion below needs.
  u32 len = sizeof storage;
  io::Result<Socket> s = socket_.accept(&storage, &len);
  VELA_IO_TRY(s);
  io::Result<SocketAddr> addr = sys::net::connection::socket::socket_addr_from_c(storage, len);
  // If the peer address cannot be converted, the accepted socket closes on return and the caller
  // gets the error.
  VELA_IO_TRY(addr);
  return Ok(Accepted{TcpStream(::std::move(*s)), *addr});
}

// The listener moves into the iterator, whereas incoming() keeps a pointer and needs the listener
// to outlive it.
IntoIncoming TcpListener::into_incoming() && {
  return IntoIncoming(::std::move(*this));
}

}  // namespace vela::std::net::tcp

namespace vela::core::fmt {

Result Debug<::vela::std::net::TcpStream>::fmt(const ::vela::std::net::TcpStream& s, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("TcpStream");
  auto local = s.local_addr();
  if (local.is_ok()) d.field("addr", *local);
  auto peer = s.peer_addr();
  if (peer.is_ok()) d.field("peer", *peer);
  i32 fd = s.as_raw_fd();
  return d.field("fd", fd).finish();
}

Result Debug<::vela::std::net::TcpListener>::fmt(const ::vela::std::net::TcpListener& s,
                                                 Formatter& f) {
  builders::DebugStruct d = f.debug_struct("TcpListener");
  auto local = s.local_addr();
  if (local.is_ok()) d.field("addr", *local);
  i32 fd = s.as_raw_fd();
  return d.field("fd", fd).finish();
}

}  // namespace vela::core::fmt
