/*
 * Turns lists of resolved addresses into bound, connected or addressed UDP sockets. Binding and
 * connecting pass the list to each_addr with a function for one attempt, while sending takes the
 * first entry alone.
 */
#include "vela/std/net/udp.h"

#include "vela/core/fmt/builders.h"

namespace vela::std::net::udp {
namespace {

io::Result<UdpSocket> bind_one(const SocketAddr& addr) {
  // The socket is created from the address it will bind, so each attempt starts with a new one
  // instead of reusing one whose bind failed.
  io::Result<Socket> s = Socket::new_(addr, sys::net::SockType::Datagram);
  VELA_IO_TRY(s);
  io::Result<Unit> r = s->bind(addr);
  VELA_IO_TRY(r);
  return Ok(UdpSocket(::std::move(*s)));
}

}  // namespace

io::Result<UdpSocket> UdpSocket::bind_addrs(io::Result<SocketAddrIter>&& addrs) {
  return each_addr(::std::move(addrs), bind_one);
}

io::Result<usize> UdpSocket::send_to_addrs(Slice<u8> buf,
                                           io::Result<SocketAddrIter>&& addrs) const {
  VELA_IO_TRY(addrs);
  Option<SocketAddr> first = addrs->next();
  if (first.is_none())
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "no addresses to send data to"));
  return socket_.send_to(buf, *first);
}

io::Result<Unit> UdpSocket::connect_addrs(io::Result<SocketAddrIter>&& addrs) const {
  // Unlike bind_one, every attempt here acts on this same socket.
  return each_addr(::std::move(addrs), [this](const SocketAddr& a) { return socket_.connect(a); });
}

}  // namespace vela::std::net::udp

namespace vela::core::fmt {

Result Debug<::vela::std::net::UdpSocket>::fmt(const ::vela::std::net::UdpSocket& s, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("UdpSocket");
  auto local = s.local_addr();
  // A failed address lookup only leaves the field out; fd is still printed.
  if (local.is_ok()) d.field("addr", *local);
  i32 fd = s.as_raw_fd();
  return d.field("fd", fd).finish();
}

}  // namespace vela::core::fmt
