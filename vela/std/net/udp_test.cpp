// UDP sockets on loopback: datagrams with their senders, peeking, connected sends, the
// first-address rule of send_to, and the broadcast, multicast and TTL options.
#include "vela/std/net/udp.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "tests/net/net_util.h"
#include "vela/std/net/net.h"

namespace {

namespace io = vela::std::io;
namespace net = vela::std::net;
using vela::MutSlice;
using vela::Slice;
using vela::u8;
using vela::core::time::Duration;
using vela::test::io::bytes;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::net::is_cloexec;

TEST(Udp, DatagramsCarryTheirSenderAndPeekLeavesThemQueued) {
  auto a = net::UdpSocket::bind("127.0.0.1:0");
  auto b = net::UdpSocket::bind(net::HostPort{net::Ipv4Addr::LOCALHOST, 0});
  ASSERT_TRUE(a.is_ok() && b.is_ok());
  EXPECT_TRUE(is_cloexec(a->as_raw_fd()));
  net::SocketAddr at_b = *b->local_addr();
  auto sent = a->send_to(bytes("hello"), at_b);
  ASSERT_TRUE(sent.is_ok());
  EXPECT_EQ(*sent, 5u);

  u8 buf[16];
  auto peeked = b->peek_from(MutSlice<u8>(buf, 16));
  ASSERT_TRUE(peeked.is_ok());
  EXPECT_EQ(peeked->len, 5u);
  EXPECT_TRUE(peeked->addr == *a->local_addr());
  // A buffer shorter than the datagram keeps its start; the rest is gone.
  auto got = b->recv_from(MutSlice<u8>(buf, 3));
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got->len, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "hel");
  EXPECT_TRUE(got->addr == *a->local_addr());

  // send_to a text target resolves it; a name that resolves to nothing cannot be sent to.
  ASSERT_TRUE(a->send_to(bytes("x"), display(at_b).c_str()).is_ok());
  ASSERT_TRUE(b->recv_from(MutSlice<u8>(buf, 16)).is_ok());
  auto nowhere =
      a->send_to_addrs(bytes("x"), vela::Ok(net::SocketAddrIter(vela::Vec<net::SocketAddr>())));
  ASSERT_TRUE(nowhere.is_err());
  EXPECT_EQ(nowhere.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(nowhere.error()), "no addresses to send data to");

  EXPECT_EQ(debug(*a), "UdpSocket { addr: " + display(*a->local_addr()) +
                           ", fd: " + std::to_string(a->as_raw_fd()) + " }");
}

TEST(Udp, ConnectedSocketsSendAndReceiveOnlyTheirPeer) {
  auto a = net::UdpSocket::bind("127.0.0.1:0");
  auto b = net::UdpSocket::bind("127.0.0.1:0");
  auto stranger = net::UdpSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(a.is_ok() && b.is_ok() && stranger.is_ok());
  ASSERT_TRUE(a->connect(*b->local_addr()).is_ok());
  ASSERT_TRUE(b->connect(*a->local_addr()).is_ok());
  EXPECT_TRUE(*a->peer_addr() == *b->local_addr());
  ASSERT_TRUE(stranger->send_to(bytes("ignored"), *a->local_addr()).is_ok());
  ASSERT_TRUE(b->send(bytes("peer")).is_ok());
  u8 buf[16];
  ASSERT_TRUE(a->set_read_timeout(Duration::from_secs(10)).is_ok());
  auto n = a->peek(MutSlice<u8>(buf, 16));
  ASSERT_TRUE(n.is_ok());
  n = a->recv(MutSlice<u8>(buf, 16));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "peer");
  // Nothing else is queued: the stranger's datagram was not accepted.
  ASSERT_TRUE(a->set_nonblocking(true).is_ok());
  auto more = a->recv(MutSlice<u8>(buf, 16));
  ASSERT_TRUE(more.is_err());
  EXPECT_EQ(more.error().kind(), io::ErrorKind::WouldBlock);
}

TEST(Udp, OptionsReadBack) {
  auto s = net::UdpSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(s.is_ok());
  ASSERT_TRUE(s->set_broadcast(true).is_ok());
  EXPECT_TRUE(*s->broadcast());
  ASSERT_TRUE(s->set_multicast_loop_v4(false).is_ok());
  EXPECT_FALSE(*s->multicast_loop_v4());
  ASSERT_TRUE(s->set_multicast_ttl_v4(3).is_ok());
  EXPECT_EQ(*s->multicast_ttl_v4(), 3u);
  ASSERT_TRUE(s->set_ttl(17).is_ok());
  EXPECT_EQ(*s->ttl(), 17u);
  ASSERT_TRUE(s->set_write_timeout(Duration::from_secs(2)).is_ok());
  EXPECT_TRUE(**s->write_timeout() == Duration::from_secs(2));
  // Joining a group on the loopback interface; leaving twice is an error the second time.
  net::Ipv4Addr group(239, 255, 0, 1);
  auto joined = s->join_multicast_v4(group, net::Ipv4Addr::LOCALHOST);
  if (joined.is_ok()) {
    EXPECT_TRUE(s->leave_multicast_v4(group, net::Ipv4Addr::LOCALHOST).is_ok());
    EXPECT_TRUE(s->leave_multicast_v4(group, net::Ipv4Addr::LOCALHOST).is_err());
  }
  if (vela::test::net::have_ipv6_loopback()) {
    auto s6 = net::UdpSocket::bind("[::1]:0");
    ASSERT_TRUE(s6.is_ok());
    ASSERT_TRUE(s6->set_multicast_loop_v6(false).is_ok());
    EXPECT_FALSE(*s6->multicast_loop_v6());
    net::Ipv6Addr group6(0xff02, 0, 0, 0, 0, 0, 0, 0x1234);
    auto j6 = s6->join_multicast_v6(group6, 1);  // interface 1 is the loopback on Linux
    if (j6.is_ok()) {
      EXPECT_TRUE(s6->leave_multicast_v6(group6, 1).is_ok());
      EXPECT_TRUE(s6->leave_multicast_v6(group6, 1).is_err());
    }
  }
}

}  // namespace
