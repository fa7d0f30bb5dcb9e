// TCP streams and listeners on loopback: connecting over a list of addresses, accepting,
// bytes both ways, close-on-exec descriptors, timed connects (refused, timed out, zero),
// timeouts that expire, shutdown, options, and a write to a closed peer that fails with
// BrokenPipe instead of killing the process with SIGPIPE.
#include "vela/std/net/tcp.h"

#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "tests/net/net_util.h"
#include "vela/std/net/net.h"
#include "vela/std/os/net/linux_ext/tcp.h"

namespace {

namespace io = vela::std::io;
namespace net = vela::std::net;
using vela::MutSlice;
using vela::Option;
using vela::Slice;
using vela::u8;
using vela::core::time::Duration;
using vela::test::io::bytes;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::net::FullListener;
using vela::test::net::is_cloexec;
using vela::test::net::loopback_v4;
using vela::test::net::refusing_port;

// TCP may deliver the bytes in pieces, so this blocks until all `n` have come. A failure is
// recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string read_exactly(net::TcpStream& s, size_t n) {
  std::string out(n, '\0');
  EXPECT_TRUE(s.read_exact(MutSlice<u8>(reinterpret_cast<u8*>(out.data()), n)).is_ok());
  return out;
}

// A connected pair over a fresh loopback listener.
struct Connected {
  // Stays open beside the pair so that tests can check its address, options and descriptor.
  net::TcpListener listener;
  net::TcpStream client;
  net::TcpStream server;
};
// One thread is enough: the kernel completes the handshake in the listen queue, so connect returns
// before accept is called. Port 0 lets the kernel pick a free port, which local_addr then reports.
Connected connect_pair(const net::SocketAddr& where = loopback_v4(0)) {
  auto l = net::TcpListener::bind(where);
  EXPECT_TRUE(l.is_ok());
  auto c = net::TcpStream::connect(*l->local_addr());
  EXPECT_TRUE(c.is_ok());
  auto a = l->accept();
  EXPECT_TRUE(a.is_ok());
  // The address accept reports must be the client's own, which shows that the two streams are ends
  // of one connection.
  EXPECT_TRUE(a->addr == *c->local_addr());
  return Connected{std::move(*l), std::move(*c), std::move(a->stream)};
}

TEST(Tcp, BytesBothWaysOverIpv4AndIpv6WithCloseOnExecDescriptors) {
  std::vector<net::SocketAddr> where = {loopback_v4(0)};
  if (vela::test::net::have_ipv6_loopback())
    where.push_back(net::SocketAddr(net::Ipv6Addr::LOCALHOST, 0));
  for (const net::SocketAddr& w : where) {
    Connected p = connect_pair(w);
    EXPECT_TRUE(is_cloexec(p.listener.as_raw_fd()));
    EXPECT_TRUE(is_cloexec(p.client.as_raw_fd()));
    EXPECT_TRUE(is_cloexec(p.server.as_raw_fd()));
    EXPECT_TRUE(*p.client.peer_addr() == *p.listener.local_addr());
    // The client's socket must have the family of the address it was given, which catches an IPv6
    // target served by an IPv4 socket.
    EXPECT_EQ(p.client.local_addr()->is_ipv6(), w.is_ipv6());

    ASSERT_TRUE(p.client.write_all(bytes("ping")).is_ok());
    EXPECT_EQ(read_exactly(p.server, 4), "ping");
    // A clone is a second owner of the same connection.
    auto clone = p.server.try_clone();
    ASSERT_TRUE(clone.is_ok());
    EXPECT_TRUE(is_cloexec(clone->as_raw_fd()));
    // A duplicate must not land on 0, 1 or 2, the numbers of the standard streams.
    EXPECT_GE(clone->as_raw_fd(), 3);
    ASSERT_TRUE(clone->write_all(bytes("pong")).is_ok());
    EXPECT_EQ(read_exactly(p.client, 4), "pong");
  }
}

// Sends two buffers in one gathered write, looks at the first five bytes without consuming them,
// then reads all nine into two buffers.
TEST(Tcp, VectoredPeekAndSharedReads) {
  Connected p = connect_pair();
  std::string a = "head-", b = "body";
  io::IoSlice parts[] = {io::IoSlice(bytes(a)), io::IoSlice(bytes(b))};
  auto n = p.client.write_vectored(Slice<io::IoSlice>(parts, 2));
  ASSERT_TRUE(n.is_ok());
  ASSERT_EQ(*n, 9u);
  // The const reference selects the const overloads, the ones meant for threads that share a
  // stream.
  const net::TcpStream& shared = p.server;
  u8 peeked[5];
  // The peek leaves the bytes queued for the read that follows.
  size_t seen = 0;
  // A peek may see fewer than five bytes if the rest have not arrived. Each one starts again at
  // the first queued byte, so `seen` is assigned and not added to.
  while (seen < 5) {
    auto r = shared.peek(MutSlice<u8>(peeked, 5));
    ASSERT_TRUE(r.is_ok());
    seen = *r;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(peeked), 5), "head-");
  u8 x[5], y[4];
  io::IoSliceMut into[] = {io::IoSliceMut(MutSlice<u8>(x, 5)), io::IoSliceMut(MutSlice<u8>(y, 4))};
  size_t got = 0;
  while (got < 9) {
    MutSlice<io::IoSliceMut> rest(into, 2);
    io::advance_slices(rest, got);
    auto r = shared.read_vectored(rest);
    ASSERT_TRUE(r.is_ok());
    got += *r;
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(x), 5) + std::string(reinterpret_cast<char*>(y), 4),
            "head-body");
}

// Runs the same kinds of address in different orders, so that the result shows which attempt
// decided it.
TEST(Tcp, ConnectTriesEveryAddressAndKeepsTheLastError) {
  auto l = net::TcpListener::bind("127.0.0.1:0");
  ASSERT_TRUE(l.is_ok());
  net::SocketAddr refused = loopback_v4(refusing_port());
  // A link-local address on an interface index that does not exist fails before any packet
  // is sent, with an error other than a refusal.
  net::SocketAddr no_interface =
      net::SocketAddrV6(net::Ipv6Addr(0xfe80, 0, 0, 0, 0, 0, 0, 1), 80, 0, 0x7ffffff0);

  // Success here requires moving on after the refusal to the second address.
  vela::Vec<net::SocketAddr> good_last = {refused, *l->local_addr()};
  auto ok = net::TcpStream::connect_addrs(vela::Ok(net::SocketAddrIter(std::move(good_last))));
  EXPECT_TRUE(ok.is_ok());

  // The refusal comes first, so an error other than ECONNREFUSED proves that the later failure
  // replaced it.
  vela::Vec<net::SocketAddr> both_bad = {refused, no_interface};
  auto last = net::TcpStream::connect_addrs(vela::Ok(net::SocketAddrIter(std::move(both_bad))));
  ASSERT_TRUE(last.is_err());
  EXPECT_TRUE(last.error().raw_os_error().is_some());
  EXPECT_NE(*last.error().raw_os_error(), ECONNREFUSED) << display(last.error());
  // With the order reversed the refusal is last and must be the one returned: position decides,
  // not the kind of error.
  vela::Vec<net::SocketAddr> refused_last = {no_interface, refused};
  auto first =
      net::TcpStream::connect_addrs(vela::Ok(net::SocketAddrIter(std::move(refused_last))));
  ASSERT_TRUE(first.is_err());
  EXPECT_EQ(first.error().kind(), io::ErrorKind::ConnectionRefused);

  // With an empty list no connect is attempted, and the error comes from each_addr itself, not
  // from the kernel.
  auto none =
      net::TcpStream::connect_addrs(vela::Ok(net::SocketAddrIter(vela::Vec<net::SocketAddr>())));
  ASSERT_TRUE(none.is_err());
  EXPECT_EQ(none.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(none.error()), "could not resolve to any addresses");
}

TEST(Tcp, ConnectTimeoutRefusedTimedOutAndZero) {
  // The ten seconds are only an upper bound; a refusal has to come back as the kernel's own error
  // and not as a timeout.
  auto refused =
      net::TcpStream::connect_timeout(loopback_v4(refusing_port()), Duration::from_secs(10));
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().raw_os_error(), Option<vela::i32>(ECONNREFUSED))
      << display(refused.error());

  // Connecting to this listener is expected neither to succeed nor to be refused, so that the
  // timeout alone ends the attempt.
  FullListener full;
  ASSERT_TRUE(full.ready());
  // One nanosecond checks that a tiny timeout still counts as time running out and is not rounded
  // down to zero, which is refused as InvalidInput below.
  for (Duration t : {Duration::from_nanos(1), Duration::from_millis(30)}) {
    auto timed_out = net::TcpStream::connect_timeout(full.addr(), t);
    ASSERT_TRUE(timed_out.is_err());
    EXPECT_EQ(timed_out.error().kind(), io::ErrorKind::TimedOut);
    EXPECT_EQ(display(timed_out.error()), "connection timed out");
  }
  // A default Duration is zero, and it must be rejected as an argument error, not treated as "no
  // timeout" or as an immediate expiry.
  auto zero = net::TcpStream::connect_timeout(full.addr(), Duration());
  ASSERT_TRUE(zero.is_err());
  EXPECT_EQ(zero.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(zero.error()), "cannot set a 0 duration timeout");

  auto l = net::TcpListener::bind("127.0.0.1:0");
  auto ok = net::TcpStream::connect_timeout(*l->local_addr(), Duration::from_secs(10));
  ASSERT_TRUE(ok.is_ok());
  // The stream is back in blocking mode.
  EXPECT_EQ(fcntl(ok->as_raw_fd(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_TRUE(is_cloexec(ok->as_raw_fd()));
}

TEST(Tcp, WriteToAClosedPeerIsBrokenPipeWithoutSigpipe) {
  // This test process keeps the default SIGPIPE disposition, which would end it.
  Connected p = connect_pair();
  { net::TcpStream gone = std::move(p.server); }
  std::string chunk(65536, 'x');
  io::IoSlice v[] = {io::IoSlice(bytes(chunk))};
  bool plain = true;
  // The first round uses write and the second write_vectored on the same dead connection, since
  // each path has to suppress SIGPIPE by itself.
  for (int round = 0; round < 2; ++round) {
    Option<io::ErrorKind> kind;
    // Early writes can succeed because the kernel accepts bytes before the peer's reset arrives,
    // so the loop writes until one fails, at most 1000 times.
    for (int i = 0; i < 1000 && kind.is_none(); ++i) {
      auto r =
          plain ? p.client.write(bytes(chunk)) : p.client.write_vectored(Slice<io::IoSlice>(v, 1));
      if (r.is_err()) kind = r.error().kind();
    }
    ASSERT_TRUE(kind.is_some());
    // The first failure may be the reset the closed peer answered with.
    EXPECT_TRUE(*kind == io::ErrorKind::BrokenPipe || *kind == io::ErrorKind::ConnectionReset);
    // By now any pending reset has been reported, so the next write must give BrokenPipe exactly.
    auto again =
        plain ? p.client.write(bytes("x")) : p.client.write_vectored(Slice<io::IoSlice>(v, 1));
    ASSERT_TRUE(again.is_err());
    EXPECT_EQ(again.error().kind(), io::ErrorKind::BrokenPipe);
    plain = false;
  }
}

TEST(Tcp, TimeoutsExpireAsWouldBlockAndShutdownEndsTheStream) {
  Connected p = connect_pair();
  ASSERT_TRUE(p.server.set_read_timeout(Duration::from_millis(20)).is_ok());
  // The outer dereference opens the Result, the inner one the Option that would be None without a
  // timeout.
  EXPECT_EQ(**p.server.read_timeout(), Duration::from_millis(20));
  u8 buf[8];
  // Nothing has been sent yet, so the read waits out the 20 ms.
  auto r = p.server.read(MutSlice<u8>(buf, 8));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::WouldBlock);

  ASSERT_TRUE(p.server.set_nonblocking(true).is_ok());
  // With the timeout removed, the WouldBlock that follows can only come from non-blocking mode.
  ASSERT_TRUE(p.server.set_read_timeout(vela::None).is_ok());
  r = p.server.read(MutSlice<u8>(buf, 8));
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::WouldBlock);
  // Blocking mode must return before read_to_end, which would otherwise fail with WouldBlock if it
  // ran ahead of the data.
  ASSERT_TRUE(p.server.set_nonblocking(false).is_ok());

  ASSERT_TRUE(p.client.write_all(bytes("last")).is_ok());
  // Closing the write side queues an end of stream behind "last". Without it read_to_end would
  // wait forever, as the client stays open.
  ASSERT_TRUE(p.client.shutdown(net::Shutdown::Write).is_ok());
  vela::Vec<u8> all;
  ASSERT_TRUE(p.server.read_to_end(all).is_ok());
  EXPECT_EQ(vela::test::io::text(all.as_slice()), "last");
  // Here the client's own write side is shut, so the write fails locally with BrokenPipe, again
  // without a signal.
  auto w = p.client.write(bytes("more"));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.error().kind(), io::ErrorKind::BrokenPipe);
}

TEST(Tcp, OptionsReadBackAndTheListenerQueueHoldsOneHundredTwentyEight) {
  Connected p = connect_pair();
  ASSERT_TRUE(p.client.set_nodelay(true).is_ok());
  EXPECT_TRUE(*p.client.nodelay());
  // The client gets 7 and the listener 9, so a value read from the wrong socket would show.
  ASSERT_TRUE(p.client.set_ttl(7).is_ok());
  EXPECT_EQ(*p.client.ttl(), 7u);
  ASSERT_TRUE(p.listener.set_ttl(9).is_ok());
  EXPECT_EQ(*p.listener.ttl(), 9u);
  using Ext = vela::std::os::net::TcpStreamExt<net::TcpStream>;
  // Read back at once, because the kernel may leave quick-ack mode on its own later.
  ASSERT_TRUE(Ext::set_quickack(p.client, true).is_ok());
  EXPECT_TRUE(*Ext::quickack(p.client));
  ASSERT_TRUE(Ext::set_deferaccept(p.server, 1).is_ok());
  // The kernel turns the seconds into a number of retransmissions and back, so the value read may
  // be larger than the 1 that was set.
  EXPECT_GE(*Ext::deferaccept(p.server), 1u);
  EXPECT_TRUE(p.client.take_error()->is_none());
  EXPECT_TRUE(p.listener.take_error()->is_none());

  // The listener has no getter for this option, so the test asks the kernel directly.
  int reuse = 0;
  socklen_t len = sizeof reuse;
  getsockopt(p.listener.as_raw_fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, &len);
  EXPECT_EQ(reuse, 1);
  // A listening socket's TCP_INFO reports its queue limit as tcpi_sacked.
  tcp_info info{};
  // The previous getsockopt left the size of an int here. Unless it is reset, only the first 4
  // bytes of `info` would be filled and tcpi_sacked would stay 0.
  len = sizeof info;
  ASSERT_EQ(getsockopt(p.listener.as_raw_fd(), IPPROTO_TCP, TCP_INFO, &info, &len), 0);
  // The kernel caps a backlog at net.core.somaxconn, so this holds where that limit is at least
  // 128.
  EXPECT_EQ(info.tcpi_sacked, 128u);

  if (vela::test::net::have_ipv6_loopback()) {
    auto l6 = net::TcpListener::bind("[::1]:0");
    ASSERT_TRUE(l6.is_ok());
    // The option can be read; it can only be changed before bind, which bind does at once.
    EXPECT_TRUE(l6->only_v6().is_ok());
    EXPECT_TRUE(l6->set_only_v6(true).is_err());
  }
}

TEST(Tcp, DebugShowsWhatCanBeRead) {
  Connected p = connect_pair();
  std::string fd = std::to_string(p.client.as_raw_fd());
  EXPECT_EQ(debug(p.client), "TcpStream { addr: " + display(*p.client.local_addr()) + ", peer: " +
                                 display(*p.client.peer_addr()) + ", fd: " + fd + " }");
  EXPECT_EQ(debug(p.listener), "TcpListener { addr: " + display(*p.listener.local_addr()) +
                                   ", fd: " + std::to_string(p.listener.as_raw_fd()) + " }");
  // An unconnected socket has a local address but no peer.
  net::TcpStream lone = net::TcpStream::from_raw_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The peer lookup fails on this socket, and its field is dropped while the output stays well
  // formed.
  EXPECT_EQ(debug(lone),
            "TcpStream { addr: 0.0.0.0:0, fd: " + std::to_string(lone.as_raw_fd()) + " }");
}

TEST(Tcp, IncomingYieldsEveryConnection) {
  auto l = net::TcpListener::bind("127.0.0.1:0");
  ASSERT_TRUE(l.is_ok());
  net::SocketAddr at = *l->local_addr();
  // One thread connects three times in sequence, so the connections queue in the order a, b, c and
  // the result can be compared exactly.
  std::thread clients([at] {
    for (char c : std::string("abc")) {
      auto s = net::TcpStream::connect(at);
      ASSERT_TRUE(s.is_ok());
      // The stream closes at the end of each pass, but its byte stays readable on the accepted
      // side.
      ASSERT_TRUE(s->write_all(Slice<u8>(reinterpret_cast<const u8*>(&c), 1)).is_ok());
    }
  });
  // Holds a pointer to the listener inside `l`, which therefore has to stay in place while the
  // iterator is used.
  net::Incoming incoming = l->incoming();
  std::string seen;
  // The iterator never returns None and blocks when no connection is waiting, so the loop stops
  // after the three expected ones.
  for (int i = 0; i < 3; ++i) {
    auto next = incoming.next();
    ASSERT_TRUE(next.is_some() && next->is_ok());
    net::TcpStream s = std::move(**next);
    EXPECT_TRUE(is_cloexec(s.as_raw_fd()));
    seen += read_exactly(s, 1);
  }
  clients.join();
  EXPECT_EQ(seen, "abc");
}

}  // namespace
