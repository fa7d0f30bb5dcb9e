/*
 * Opens Unix datagram sockets and carries addresses between callers and the raw socket calls. The
 * path forms of bind and connect turn the path into a SocketAddr and pass it to their _addr forms,
 * so a malformed path fails before a socket is bound or connected. Addresses travel as a record
 * plus a length, because the length helps decide which form the kernel sees.
 */
#include "vela/std/os/unix/net/datagram.h"

#include <cstring>

namespace vela::std::os::unix::net::datagram {
namespace {

io::Result<Socket> new_datagram_socket() {
  return Socket::new_raw(sys::net::Family::Unix, sys::net::SockType::Datagram);
}

}  // namespace

io::Result<UnixDatagram> UnixDatagram::bind(path::Path path) {
  io::Result<SocketAddr> addr = SocketAddr::from_pathname(path);
  VELA_IO_TRY(addr);
  return bind_addr(*addr);
}

io::Result<UnixDatagram> UnixDatagram::bind_addr(const SocketAddr& addr) {
  io::Result<Socket> s = new_datagram_socket();
  VELA_IO_TRY(s);
  // Passes addr.len(), not the record's size: in an abstract name every byte the length covers
  // counts, so trailing zeros would become part of the name.
  io::Result<Unit> r = s->bind_raw(&addr.as_raw(), addr.len());
  VELA_IO_TRY(r);
  return Ok(UnixDatagram(::std::move(*s)));
}

io::Result<UnixDatagram> UnixDatagram::unbound() {
  io::Result<Socket> s = new_datagram_socket();
  VELA_IO_TRY(s);
  return Ok(UnixDatagram(::std::move(*s)));
}

io::Result<UnixDatagram::Pair> UnixDatagram::pair() {
  io::Result<Socket::Pair> p =
      Socket::new_pair(sys::net::Family::Unix, sys::net::SockType::Datagram);
  VELA_IO_TRY(p);
  return Ok(Pair{UnixDatagram(::std::move(p->first)), UnixDatagram(::std::move(p->second))});
}

io::Result<Unit> UnixDatagram::connect(path::Path path) const {
  io::Result<SocketAddr> addr = SocketAddr::from_pathname(path);
  VELA_IO_TRY(addr);
  return connect_addr(*addr);
}

io::Result<Unit> UnixDatagram::connect_addr(const SocketAddr& addr) const {
  return socket_.connect_raw(&addr.as_raw(), addr.len());
}

io::Result<RecvFrom> UnixDatagram::recv_from_flags(MutSlice<u8> buf, bool peek) const {
  addr::SockaddrUn a;
  ::std::memset(&a, 0, sizeof a);
  // Goes in as the room available and comes back as the sender's length; from_parts reads 0 as an
  // unnamed sender.
  u32 len = sizeof a;
  io::Result<usize> n = socket_.recv_from_raw(buf, peek, &a, &len);
  VELA_IO_TRY(n);
  io::Result<SocketAddr> from = SocketAddr::from_parts(a, len);
  VELA_IO_TRY(from);
  return Ok(RecvFrom{*n, *from});
}

// Builds the record directly with sockaddr_un, without a SocketAddr; a path it rejects returns
// before anything is sent.
io::Result<usize> UnixDatagram::send_to(Slice<u8> buf, path::Path path) const {
  io::Result<addr::SockaddrUnLen> a = sockaddr_un(path);
  VELA_IO_TRY(a);
  return socket_.send_to_raw(buf, &a->addr, a->len);
}

}  // namespace vela::std::os::unix::net::datagram

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::UnixDatagram>::fmt(
    const ::vela::std::os::unix::net::UnixDatagram& s, Formatter& f) {
  return ::vela::std::os::unix::net::addr::debug_unix_socket(f, "UnixDatagram", s.socket(), true);
}

}  // namespace vela::core::fmt
