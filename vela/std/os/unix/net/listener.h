// UnixListener: a Unix-domain socket that accepts stream connections.
//
//   io::Result<UnixListener> l = UnixListener::bind("/run/app.sock");
//   io::Result<UnixListener::Accepted> a = l->accept();      // {stream, addr}
//
// bind creates the socket file; it stays after the listener is gone and a second bind to the
// same path fails (AddrInUse) until it is removed. The listen queue is the kernel's largest
// (a backlog of -1). accepted streams are close-on-exec from birth (accept4).
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/net/socket_handle.h"
#include "vela/std/os/unix/net/addr.h"
#include "vela/std/os/unix/net/stream.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::listener {

using stream::UnixStream;
using sys::net::Socket;

class UnixListener;
// accept results, one per call of next, forever.
using Incoming = ::vela::std::net::socket_handle::Incoming<UnixListener, UnixStream>;

class UnixListener : public ::vela::std::net::socket_handle::SocketHandle<UnixListener> {
 public:
  struct Accepted {
    UnixStream stream;
    SocketAddr addr;
  };

  // socket, bind to `path`, listen.
  [[nodiscard]] static io::Result<UnixListener> bind(path::Path path);
  [[nodiscard]] static io::Result<UnixListener> bind_addr(const SocketAddr& addr);

  explicit UnixListener(Socket socket) : SocketHandle(::std::move(socket)) {}

  // Waits for a connection (accept4 with SOCK_CLOEXEC, retried on EINTR).
  io::Result<Accepted> accept() const;
  Incoming incoming() const { return Incoming(this); }
  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return addr::local_addr_of(socket_); }
};

}  // namespace vela::std::os::unix::net::listener

namespace vela::std::os::unix::net {
using listener::UnixListener;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

// UnixListener { fd: 3, local: "/tmp/s" (pathname) }
template <>
struct Debug<::vela::std::os::unix::net::UnixListener> {
  static Result fmt(const ::vela::std::os::unix::net::UnixListener& s, Formatter& f);
};

}  // namespace vela::core::fmt
