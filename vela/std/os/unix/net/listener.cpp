#include "vela/std/os/unix/net/listener.h"

#include <cstring>

#include "vela/core/fmt/builders.h"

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
  u32 len = sizeof a;
  io::Result<Socket> s = socket_.accept(&a, &len);
  VELA_IO_TRY(s);
  io::Result<SocketAddr> peer = SocketAddr::from_parts(a, len);
  VELA_IO_TRY(peer);
  return Ok(Accepted{UnixStream(::std::move(*s)), *peer});
}

io::Result<UnixListener> UnixListener::try_clone() const {
  io::Result<Socket> s = socket_.duplicate();
  VELA_IO_TRY(s);
  return Ok(UnixListener(::std::move(*s)));
}

Option<io::Result<UnixStream>> Incoming::next() {
  io::Result<UnixListener::Accepted> a = listener_->accept();
  if (a.is_err()) return Option<io::Result<UnixStream>>(Err(::std::move(a).error()));
  return Option<io::Result<UnixStream>>(Ok(::std::move(a->stream)));
}

}  // namespace vela::std::os::unix::net::listener

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::UnixListener>::fmt(
    const ::vela::std::os::unix::net::UnixListener& s, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("UnixListener");
  i32 fd = s.as_raw_fd();
  d.field("fd", fd);
  auto local = s.local_addr();
  if (local.is_ok()) d.field("local", *local);
  return d.finish();
}

}  // namespace vela::core::fmt
