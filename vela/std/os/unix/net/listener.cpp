/*
 * Opens a Unix stream socket, binds it, listens, and hands out its connections. The path form only
 * builds an address and passes it to bind_addr, where bind must come before listen. A failing step
 * returns its error at once, and the local Result closes the socket.
 */
#include "vela/std/os/unix/net/listener.h"

#include <cstring>

namespace vela::std::os::unix::net::listener {
namespace {

// The kernel's largest listen queue (net.core.somaxconn).
constexpr i32 LISTEN_BACKLOG = -1;

}  // namespace

io::Result<UnixListener> UnixListener::bind(path::Path path) {
  io::Result<SocketAddr> addr = SocketAddr::from_pathname(path);
  VELA_IO_TRY(addr);
  return bind_addr(*addr);
}

io::Result<UnixListener> UnixListener::bind_addr(const SocketAddr& addr) {
  io::Result<Socket> s = Socket::new_raw(sys::net::Family::Unix, sys::net::SockType::Stream);
  VELA_IO_TRY(s);
  io::Result<Unit> r = s->bind_raw(&addr.as_raw(), addr.len());
  VELA_IO_TRY(r);
  r = s->listen(LISTEN_BACKLOG);
  VELA_IO_TRY(r);
  return Ok(UnixListener(::std::move(*s)));
}

io::Result<UnixListener::Accepted> UnixListener::accept() const {
  addr::SockaddrUn a;
  ::std::memset(&a, 0, sizeof a);
  // Goes in as the record's capacity and comes back as the address length, by which from_parts
  // recognises an unnamed client.
  u32 len = sizeof a;
  io::Result<Socket> s = socket_.accept(&a, &len);
  VELA_IO_TRY(s);
  // An address error also drops the new connection, since s still owns it.
  io::Result<SocketAddr> peer = SocketAddr::from_parts(a, len);
  VELA_IO_TRY(peer);
  return Ok(Accepted{UnixStream(::std::move(*s)), *peer});
}

}  // namespace vela::std::os::unix::net::listener

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::UnixListener>::fmt(
    const ::vela::std::os::unix::net::UnixListener& s, Formatter& f) {
  return ::vela::std::os::unix::net::addr::debug_unix_socket(f, "UnixListener", s.socket(), false);
}

}  // namespace vela::core::fmt
