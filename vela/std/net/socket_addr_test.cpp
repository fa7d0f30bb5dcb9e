// ToSocketAddrs for every input form: literal addresses and IP-with-port pairs give one
// address without a lookup, texts split at their last colon, and the resolver's failures
// with their exact texts. Every name resolved here is a literal or the local machine's.
#include "vela/std/net/socket_addr.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/std/net/net.h"

namespace {

namespace io = vela::std::io;
namespace net = vela::std::net;
using vela::test::io::display;

template <class A>
std::vector<std::string> resolve(const A& a) {
  std::vector<std::string> out;
  auto r = net::to_socket_addrs(a);
  if (r.is_err()) return {"error: " + display(r.error())};
  for (auto next = r->next(); next.is_some(); next = r->next()) out.push_back(display(*next));
  return out;
}

using Addrs = std::vector<std::string>;

TEST(ToSocketAddrs, LiteralFormsGiveExactlyThatAddress) {
  EXPECT_EQ(resolve(net::SocketAddr(net::Ipv4Addr(1, 2, 3, 4), 80)), Addrs{"1.2.3.4:80"});
  EXPECT_EQ(resolve(net::SocketAddrV6(net::Ipv6Addr::LOCALHOST, 80, 0, 3)), Addrs{"[::1%3]:80"});
  EXPECT_EQ(resolve(net::HostPort{net::IpAddr(net::Ipv4Addr::LOCALHOST), 9}), Addrs{"127.0.0.1:9"});
  EXPECT_EQ(resolve(net::HostPort{net::Ipv6Addr::LOCALHOST, 9}), Addrs{"[::1]:9"});
  EXPECT_EQ(resolve(net::HostPort{"10.0.0.1", 5}), Addrs{"10.0.0.1:5"});
  EXPECT_EQ(resolve(net::HostPort{vela::Str("::1"), 5}), Addrs{"[::1]:5"});
  EXPECT_EQ(resolve("1.2.3.4:0080"), Addrs{"1.2.3.4:80"});
  EXPECT_EQ(resolve("[::1]:8080"), Addrs{"[::1]:8080"});
  EXPECT_EQ(resolve(vela::String::from("[::1%2]:80")), Addrs{"[::1%2]:80"});
}

TEST(ToSocketAddrs, TextsSplitAtTheLastColon) {
  struct Case {
    const char* text;
    Addrs want;
  };
  const Case cases[] = {
      {"localhost", {"error: invalid socket address"}},
      {"localhost:99999", {"error: invalid port value"}},
      {"localhost:http", {"error: invalid port value"}},
      // Not a socket address as written, so it is the host "::1" with the port 8080, which
      // the resolver reads as the IPv6 loopback address.
      {"::1:8080", {"[::1]:8080"}},
      {"127.0.0.1:8080", {"127.0.0.1:8080"}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.text), c.want) << c.text;

  auto nul = net::to_socket_addrs(vela::Str("local\0host:80", 13));
  ASSERT_TRUE(nul.is_err());
  EXPECT_EQ(nul.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(nul.error()), "file name contained an unexpected NUL byte");
}

TEST(ToSocketAddrs, TheResolverAnswersWithEveryPortReplacedAndExplainsFailures) {
  // localhost resolves on every machine, to the loopback addresses only.
  Addrs local = resolve(net::HostPort{"localhost", 4242});
  ASSERT_FALSE(local.empty());
  for (const std::string& a : local) EXPECT_TRUE(a == "127.0.0.1:4242" || a == "[::1]:4242") << a;

  // The empty host of ":80" goes to the resolver, which knows no such name.
  auto empty = net::to_socket_addrs(":80");
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().kind(), io::ErrorKind::Uncategorized);
  std::string text = display(empty.error());
  EXPECT_EQ(text.rfind("failed to lookup address information: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("failed to lookup address information: ").size());
}

}  // namespace

namespace {

TEST(Hostname, IsTheKernelsName) {
  char want[256] = {};
  ASSERT_EQ(gethostname(want, sizeof want - 1), 0);
  auto got = vela::std::net::hostname();
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(vela::test::io::text(got->as_os_str().as_encoded_bytes()), std::string(want));
}

}  // namespace
