/*
 * Makes connected Unix stream sockets, either by dialling an address or as a ready pair, and wraps
 * each in a UnixStream that takes over the descriptor. The path form checks and converts its path
 * first, so a bad path fails before a socket is opened.
 */
#include "vela/std/os/unix/net/stream.h"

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

io::Result<usize> UnixStream::recv_vectored_with_ancillary(MutSlice<io::IoSliceMut> bufs,
                                                           SocketAncillary& ancillary) const {
  io::Result<ancillary::RecvAncillary> r =
      ancillary::recv_vectored_with_ancillary(socket_, bufs, ancillary);
  VELA_IO_TRY(r);
  // Only the byte count is handed on; control messages reach the caller through ancillary.
  return Ok(r->len);
}

}  // namespace vela::std::os::unix::net::stream

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::UnixStream>::fmt(
    const ::vela::std::os::unix::net::UnixStream& s, Formatter& f) {
  // The last argument asks for the peer field, which a listener leaves out.
  return ::vela::std::os::unix::net::addr::debug_unix_socket(f, "UnixStream", s.socket(), true);
}

}  // namespace vela::core::fmt
