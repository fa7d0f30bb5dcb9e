// UdpSocket: datagrams to and from IPv4 and IPv6 addresses.
//
//   io::Result<UdpSocket> s = UdpSocket::bind("127.0.0.1:0");
//   s->send_to(bytes, "127.0.0.1:9000");          // the first address the target names
//   io::Result<RecvFrom> got = s->recv_from(buf);   // {len, addr}
//
// One call, one datagram: a receive into a buffer shorter than the datagram keeps its start
// and drops the rest. bind and connect take anything ToSocketAddrs accepts and try its
// addresses in turn; send_to uses only the first. After connect, send and recv talk to that
// peer alone. Sends pass MSG_NOSIGNAL. Every descriptor is close-on-exec from birth. The
// socket may be shared between threads (all operations are const).
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/net/socket_addr.h"
#include "vela/std/net/socket_handle.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

namespace vela::std::net::udp {

using core::net::Ipv4Addr;
using core::net::Ipv6Addr;
using core::net::SocketAddr;
using core::time::Duration;
using sys::net::Socket;
using sys::net::connection::socket::RecvFrom;

class UdpSocket : public socket_handle::TimedSocket<UdpSocket> {
 public:
  // A socket bound to the first address of `addr` that can be bound.
  template <class A>
  static io::Result<UdpSocket> bind(const A& addr) {
    return bind_addrs(to_socket_addrs(addr));
  }
  static io::Result<UdpSocket> bind_addrs(io::Result<SocketAddrIter>&& addrs);

  explicit UdpSocket(Socket socket) : TimedSocket(::std::move(socket)) {}

  // A datagram and its sender; peek_from leaves it queued.
  io::Result<RecvFrom> recv_from(MutSlice<u8> buf) const { return socket_.recv_from(buf); }
  io::Result<RecvFrom> peek_from(MutSlice<u8> buf) const { return socket_.peek_from(buf); }
  // Sends to the first address `addr` names; none is InvalidInput "no addresses to send data
  // to".
  template <class A>
  io::Result<usize> send_to(Slice<u8> buf, const A& addr) const {
    return send_to_addrs(buf, to_socket_addrs(addr));
  }
  io::Result<usize> send_to_addrs(Slice<u8> buf, io::Result<SocketAddrIter>&& addrs) const;

  [[nodiscard]] io::Result<SocketAddr> peer_addr() const { return socket_.peer_addr(); }
  [[nodiscard]] io::Result<SocketAddr> local_addr() const { return socket_.socket_addr(); }

  io::Result<Unit> set_broadcast(bool on) const { return socket_.set_broadcast(on); }
  [[nodiscard]] io::Result<bool> broadcast() const { return socket_.broadcast(); }
  io::Result<Unit> set_multicast_loop_v4(bool on) const {
    return socket_.set_multicast_loop_v4(on);
  }
  [[nodiscard]] io::Result<bool> multicast_loop_v4() const { return socket_.multicast_loop_v4(); }
  io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const { return socket_.set_multicast_ttl_v4(ttl); }
  [[nodiscard]] io::Result<u32> multicast_ttl_v4() const { return socket_.multicast_ttl_v4(); }
  io::Result<Unit> set_multicast_loop_v6(bool on) const {
    return socket_.set_multicast_loop_v6(on);
  }
  [[nodiscard]] io::Result<bool> multicast_loop_v6() const { return socket_.multicast_loop_v6(); }
  io::Result<Unit> join_multicast_v4(const Ipv4Addr& group, const Ipv4Addr& interface) const {
    return socket_.join_multicast_v4(group, interface);
  }
  io::Result<Unit> leave_multicast_v4(const Ipv4Addr& group, const Ipv4Addr& interface) const {
    return socket_.leave_multicast_v4(group, interface);
  }
  io::Result<Unit> join_multicast_v6(const Ipv6Addr& group, u32 interface) const {
    return socket_.join_multicast_v6(group, interface);
  }
  io::Result<Unit> leave_multicast_v6(const Ipv6Addr& group, u32 interface) const {
    return socket_.leave_multicast_v6(group, interface);
  }
  io::Result<Unit> set_ttl(u32 ttl) const { return socket_.set_ttl(ttl); }
  [[nodiscard]] io::Result<u32> ttl() const { return socket_.ttl(); }

  // Sets the only peer: connect for each address of `addr` until one works (retried on
  // EINTR).
  template <class A>
  io::Result<Unit> connect(const A& addr) const {
    return connect_addrs(to_socket_addrs(addr));
  }
  io::Result<Unit> connect_addrs(io::Result<SocketAddrIter>&& addrs) const;
  // To and from the connected peer.
  io::Result<usize> send(Slice<u8> buf) const { return socket_.write(buf); }
  io::Result<usize> recv(MutSlice<u8> buf) const { return socket_.read(buf); }
};

}  // namespace vela::std::net::udp

namespace vela::std::net {
using udp::RecvFrom;
using udp::UdpSocket;
}  // namespace vela::std::net

namespace vela::core::fmt {

// UdpSocket { addr: 127.0.0.1:9000, fd: 3 }
template <>
struct Debug<::vela::std::net::UdpSocket> {
  static Result fmt(const ::vela::std::net::UdpSocket& s, Formatter& f);
};

}  // namespace vela::core::fmt
