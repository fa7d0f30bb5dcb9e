// UnixStream: a connected Unix-domain stream socket.
//
//   io::Result<UnixStream> s = UnixStream::connect("/run/app.sock");
//   io::Result<UnixStream::Pair> p = UnixStream::pair();   // two ends, already connected
//
// A stream is an io::Read and an io::Write over recv and send (with MSG_NOSIGNAL, so a
// closed peer is BrokenPipe, never SIGPIPE); the const members let threads share one. Beyond
// bytes it carries descriptors and credentials (send_vectored_with_ancillary), and tells the
// peer's credentials (peer_cred). Every descriptor is close-on-exec from birth. Timeouts
// follow TcpStream's rules.
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/fmt/formatter.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/net/shutdown.h"
#include "vela/std/net/socket_handle.h"
#include "vela/std/os/unix/net/addr.h"
#include "vela/std/os/unix/net/ancillary.h"
#include "vela/std/os/unix/net/ucred.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::stream {

using sys::net::Socket;

class UnixStream final : public ::vela::std::net::socket_handle::SocketStream<UnixStream> {
 public:
  struct Pair;

  // Connects to the socket at `path`.
  [[nodiscard]] static io::Result<UnixStream> connect(path::Path path);
  // Connects to an address (a path or an abstract name).
  [[nodiscard]] static io::Result<UnixStream> connect_addr(const SocketAddr& addr);
  // Two connected streams (socketpair).
  [[nodiscard]] static io::Result<Pair> pair();

  explicit UnixStream(Socket socket) : SocketStream(::std::move(socket)) {}

  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return addr::local_addr_of(socket_); }
  [[nodiscard]] io::Result<SocketAddr> peer_addr() const { return addr::peer_addr_of(socket_); }
  // The peer's uid, gid and pid (SO_PEERCRED).
  [[nodiscard]] io::Result<UCred> peer_cred() const { return ucred::peer_cred(socket_); }
  // Whether credentials sent with SCM_CREDENTIALS are delivered (SO_PASSCRED).
  io::Result<Unit> set_passcred(bool passcred) const { return socket_.set_passcred(passcred); }
  [[nodiscard]] io::Result<bool> passcred() const { return socket_.passcred(); }
  // SO_MARK, for routing and filtering (needs CAP_NET_ADMIN).
  io::Result<Unit> set_mark(u32 mark) const { return socket_.set_mark(mark); }

  // Bytes with control messages (descriptors, credentials) beside them.
  io::Result<usize> recv_vectored_with_ancillary(MutSlice<io::IoSliceMut> bufs,
                                                 SocketAncillary& ancillary) const;
  io::Result<usize> send_vectored_with_ancillary(Slice<io::IoSlice> bufs,
                                                 SocketAncillary& ancillary) const {
    return ancillary::send_vectored_with_ancillary_to(socket_, bufs, ancillary, None);
  }
};

struct UnixStream::Pair {
  UnixStream first;
  UnixStream second;
};

}  // namespace vela::std::os::unix::net::stream

namespace vela::std::os::unix::net {
using stream::UnixStream;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

// UnixStream { fd: 3, local: "/tmp/s" (pathname), peer: (unnamed) }; an address that cannot
// be read is left out.
template <>
struct Debug<::vela::std::os::unix::net::UnixStream> {
  static Result fmt(const ::vela::std::os::unix::net::UnixStream& s, Formatter& f);
};

}  // namespace vela::core::fmt
