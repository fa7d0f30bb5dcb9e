// UnixDatagram: Unix-domain datagram sockets, bound to a path or an abstract name, unbound,
// or one end of a pair.
//
//   io::Result<UnixDatagram> s = UnixDatagram::unbound();
//   s->send_to(bytes, "/run/app.dgram");
//   io::Result<RecvFrom> got = other.recv_from(buf);   // {len, addr}; (unnamed) for s
//
// Each receive takes one datagram; a buffer shorter than it keeps its start. A sender that
// never bound has the unnamed address. Sends pass MSG_NOSIGNAL. Every descriptor is
// close-on-exec from birth.
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/net/shutdown.h"
#include "vela/std/net/socket_handle.h"
#include "vela/std/os/unix/net/addr.h"
#include "vela/std/os/unix/net/ancillary.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::datagram {

using ancillary::RecvAncillary;
using ancillary::RecvAncillaryFrom;
using sys::net::Shutdown;
using sys::net::Socket;

// A datagram's length and its sender.
struct RecvFrom {
  usize len;
  SocketAddr addr;
};

class UnixDatagram : public ::vela::std::net::socket_handle::TimedSocket<UnixDatagram> {
 public:
  struct Pair;

  [[nodiscard]] static io::Result<UnixDatagram> bind(path::Path path);
  [[nodiscard]] static io::Result<UnixDatagram> bind_addr(const SocketAddr& addr);
  // A socket without an address; its datagrams arrive from (unnamed).
  [[nodiscard]] static io::Result<UnixDatagram> unbound();
  // Two sockets connected to each other (socketpair).
  [[nodiscard]] static io::Result<Pair> pair();

  explicit UnixDatagram(Socket socket) : TimedSocket(::std::move(socket)) {}

  // Sets the only peer, for send and recv.
  io::Result<Unit> connect(path::Path path) const;
  io::Result<Unit> connect_addr(const SocketAddr& addr) const;
  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return addr::local_addr_of(socket_); }
  [[nodiscard]] io::Result<SocketAddr> peer_addr() const { return addr::peer_addr_of(socket_); }

  io::Result<RecvFrom> recv_from(MutSlice<u8> buf) const { return recv_from_flags(buf, false); }
  io::Result<RecvFrom> peek_from(MutSlice<u8> buf) const { return recv_from_flags(buf, true); }
  io::Result<usize> recv(MutSlice<u8> buf) const { return socket_.read(buf); }
  io::Result<usize> send_to(Slice<u8> buf, path::Path path) const;
  io::Result<usize> send_to_addr(Slice<u8> buf, const SocketAddr& addr) const {
    return socket_.send_to_raw(buf, &addr.as_raw(), addr.len());
  }
  // To the connected peer.
  io::Result<usize> send(Slice<u8> buf) const { return socket_.write(buf); }

  // Datagrams with control messages (descriptors, credentials) beside them.
  io::Result<RecvAncillaryFrom> recv_vectored_with_ancillary_from(
      MutSlice<io::IoSliceMut> bufs, SocketAncillary& ancillary) const {
    return ancillary::recv_vectored_with_ancillary_from(socket_, bufs, ancillary);
  }
  io::Result<RecvAncillary> recv_vectored_with_ancillary(MutSlice<io::IoSliceMut> bufs,
                                                         SocketAncillary& ancillary) const {
    return ancillary::recv_vectored_with_ancillary(socket_, bufs, ancillary);
  }
  io::Result<usize> send_vectored_with_ancillary_to(Slice<io::IoSlice> bufs,
                                                    SocketAncillary& ancillary,
                                                    path::Path path) const {
    return ancillary::send_vectored_with_ancillary_to(socket_, bufs, ancillary, path);
  }
  io::Result<usize> send_vectored_with_ancillary(Slice<io::IoSlice> bufs,
                                                 SocketAncillary& ancillary) const {
    return ancillary::send_vectored_with_ancillary_to(socket_, bufs, ancillary, None);
  }

  io::Result<Unit> set_passcred(bool passcred) const { return socket_.set_passcred(passcred); }
  [[nodiscard]] io::Result<bool> passcred() const { return socket_.passcred(); }
  io::Result<Unit> set_mark(u32 mark) const { return socket_.set_mark(mark); }
  io::Result<Unit> shutdown(Shutdown how) const { return socket_.shutdown(how); }

 private:
  io::Result<RecvFrom> recv_from_flags(MutSlice<u8> buf, bool peek) const;
};

struct UnixDatagram::Pair {
  UnixDatagram first;
  UnixDatagram second;
};

}  // namespace vela::std::os::unix::net::datagram

namespace vela::std::os::unix::net {
using datagram::UnixDatagram;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

// UnixDatagram { fd: 3, local: (unnamed), peer: "/tmp/s" (pathname) }
template <>
struct Debug<::vela::std::os::unix::net::UnixDatagram> {
  static Result fmt(const ::vela::std::os::unix::net::UnixDatagram& s, Formatter& f);
};

}  // namespace vela::core::fmt
