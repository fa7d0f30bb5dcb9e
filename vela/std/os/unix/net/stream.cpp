#include "vela/std/os/unix/net/stream.h"

#include "vela/core/fmt/builders.h"

namespace vela::std::os::unix::net::stream {

io::Result<UnixStream> UnixStream::connect(path::Path path) {
  io::Result<SocketAddr> addr = SocketAddr::from_pathname(path);
  VELA_IO_TRY(addr);
  return connect_addr(*addr);
}

io::Result<UnixStream> UnixStream::connect_addr(const SocketAddr& addr) {
  io::Result<Socket> s = Socket::new_raw(sys::net::Family::Unix, sys::net::SockType::Stream);
  VELA_IO_TRY(s);
  io::Result<Unit> r = s->connect_raw(&addr.as_raw(), addr.len());
  VELA_IO_TRY(r);  // the socket closes as it goes
  return Ok(UnixStream(::std::move(*s)));
}

io::Result<UnixStream::Pair> UnixStream::pair() {
  io::Result<Socket::Pair> p = Socket::new_pair(sys::net::Family::Unix, sys::net::SockType::Stream);
  VELA_IO_TRY(p);
  return Ok(Pair{UnixStream(::std::move(p->first)), UnixStream(::std::move(p->second))});
}

io::Result<UnixStream> UnixStream::try_clone() const {
  io::Result<Socket> s = socket_.duplicate();
  VELA_IO_TRY(s);
  return Ok(UnixStream(::std::move(*s)));
}

io::Result<SocketAddr> UnixStream::local_addr() const {
  return addr::local_addr_of(socket_);
}

io::Result<SocketAddr> UnixStream::peer_addr() const {
  return addr::peer_addr_of(socket_);
}

io::Result<usize> UnixStream::recv_vectored_with_ancillary(MutSlice<io::IoSliceMut> bufs,
                                                           SocketAncillary& ancillary) const {
  io::Result<ancillary::RecvAncillary> r =
      ancillary::recv_vectored_with_ancillary(socket_, bufs, ancillary);
  VELA_IO_TRY(r);
  return Ok(r->len);
}

}  // namespace vela::std::os::unix::net::stream

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::UnixStream>::fmt(
    const ::vela::std::os::unix::net::UnixStream& s, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("UnixStream");
  i32 fd = s.as_raw_fd();
  d.field("fd", fd);
  auto local = s.local_addr();
  if (local.is_ok()) d.field("local", *local);
  auto peer = s.peer_addr();
  if (peer.is_ok()) d.field("peer", *peer);
  return d.finish();
}

}  // namespace vela::core::fmt
