// Address values: classification at the edges of each range, conversions between the forms,
// masks and ordering.

#include <gtest/gtest.h>

#include <string>

#include "vela/core/net/socket_addr.h"
#include "vela/format.h"

namespace {

using vela::Str;
using namespace vela::core::net;

// The text must be one complete, valid IPv4 address. The parse result is unwrapped on the spot, so
// a mistyped literal is not reported as a failed expectation.
Ipv4Addr v4(const char* text) {
  return vela::parse<Ipv4Addr>(Str(text)).unwrap();
}
Ipv6Addr v6(const char* text) {
  return vela::parse<Ipv6Addr>(Str(text)).unwrap();
}

// Each predicate over the addresses just inside and just outside its ranges. The letters
// are: u unspecified, l loopback, p private, k link-local, s shared, b benchmarking,
// r reserved, m multicast, B broadcast, d documentation, g global.
TEST(Ipv4Addr, ClassificationAtRangeEdges) {
  struct Case {
    const char* addr;
    const char* classes;
  } cases[] = {
      {"0.0.0.0", "u"},         {"0.255.255.255", ""},     {"1.0.0.0", "g"},
      {"9.255.255.255", "g"},   {"10.0.0.0", "p"},         {"10.255.255.255", "p"},
      {"11.0.0.0", "g"},        {"100.63.255.255", "g"},   {"100.64.0.0", "s"},
      {"100.127.255.255", "s"}, {"100.128.0.0", "g"},      {"126.255.255.255", "g"},
      {"127.0.0.0", "l"},       {"127.255.255.255", "l"},  {"169.253.255.255", "g"},
      {"169.254.0.0", "k"},     {"169.254.255.255", "k"},  {"172.15.255.255", "g"},
      {"172.16.0.0", "p"},      {"172.31.255.255", "p"},   {"172.32.0.0", "g"},
      {"192.0.0.0", ""},        {"192.0.0.9", "g"},        {"192.0.0.10", "g"},
      {"192.0.0.255", ""},      {"192.0.1.0", "g"},        {"192.0.2.0", "d"},
      {"192.0.2.255", "d"},     {"192.167.255.255", "g"},  {"192.168.0.0", "p"},
      {"192.168.255.255", "p"}, {"198.17.255.255", "g"},   {"198.18.0.0", "b"},
      {"198.19.255.255", "b"},  {"198.20.0.0", "g"},       {"198.51.100.7", "d"},
      {"203.0.113.255", "d"},   {"203.0.114.0", "g"},      {"223.255.255.255", "g"},
      {"224.0.0.0", "mg"},      {"239.255.255.255", "mg"}, {"240.0.0.0", "r"},
      {"255.255.255.254", "r"}, {"255.255.255.255", "B"},
  };
  for (const Case& c : cases) {
    Ipv4Addr a = v4(c.addr);
    std::string got;
    if (a.is_unspecified()) got += 'u';
    if (a.is_loopback()) got += 'l';
    if (a.is_private()) got += 'p';
    if (a.is_link_local()) got += 'k';
    if (a.is_shared()) got += 's';
    if (a.is_benchmarking()) got += 'b';
    if (a.is_reserved()) got += 'r';
    if (a.is_multicast()) got += 'm';
    if (a.is_broadcast()) got += 'B';
    if (a.is_documentation()) got += 'd';
    if (a.is_global()) got += 'g';
    EXPECT_EQ(got, c.classes) << c.addr;
  }
}

// The letters are: u unspecified, l loopback, m multicast, q unique-local, k unicast
// link-local, d documentation, b benchmarking, 4 IPv4-mapped, G unicast global, g global.
TEST(Ipv6Addr, ClassificationAtRangeEdges) {
  struct Case {
    const char* addr;
    const char* classes;
  } cases[] = {
      {"::", "u"},
      {"::1", "l"},
      {"::2", "Gg"},
      {"::ffff:1.2.3.4", "4G"},
      {"::fffe:1.2.3.4", "Gg"},
      {"64:ff9b::1.2.3.4", "Gg"},
      {"64:ff9b:1::1", "G"},
      {"64:ff9b:2::1", "Gg"},
      {"100::1", "G"},
      {"100:0:0:1::", "Gg"},
      {"2001::", "G"},
      {"2001:1::1", "Gg"},
      {"2001:1::3", "Gg"},
      {"2001:1::4", "G"},
      {"2001:2::", "b"},
      {"2001:2:0:ffff::", "b"},
      {"2001:2:1::", "G"},
      {"2001:3::1", "Gg"},
      {"2001:4:112::1", "Gg"},
      {"2001:4:113::1", "G"},
      {"2001:10::1", "G"},
      {"2001:1f::1", "G"},
      {"2001:20::1", "Gg"},
      {"2001:3f:ffff::", "Gg"},
      {"2001:40::", "G"},
      {"2001:1ff:ffff::", "G"},
      {"2001:200::", "Gg"},
      {"2001:db8::1", "d"},
      {"2001:db9::1", "Gg"},
      {"3fff::", "d"},
      {"3fff:fff:ffff::", "d"},
      {"3fff:1000::", "Gg"},
      {"5f00::1", "G"},
      {"fbff:ffff::", "Gg"},
      {"fc00::", "q"},
      {"fdff:ffff::", "q"},
      {"fe00::", "Gg"},
      {"fe7f:ffff::", "Gg"},
      {"fe80::", "k"},
      {"febf:ffff::", "k"},
      {"fec0::", "Gg"},
      {"ff02::1", "m"},
      {"ff0e::1", "mg"},
      {"ff1e::1", "mg"},
      {"ff0f::1", "m"},
  };
  for (const Case& c : cases) {
    Ipv6Addr a = v6(c.addr);
    std::string got;
    if (a.is_unspecified()) got += 'u';
    if (a.is_loopback()) got += 'l';
    if (a.is_multicast()) got += 'm';
    if (a.is_unique_local()) got += 'q';
    if (a.is_unicast_link_local()) got += 'k';
    if (a.is_documentation()) got += 'd';
    if (a.is_benchmarking()) got += 'b';
    if (a.is_ipv4_mapped()) got += '4';
    if (a.is_unicast_global()) got += 'G';
    if (a.is_global()) got += 'g';
    EXPECT_EQ(got, c.classes) << c.addr;
    // Unicast has no letter of its own, so it is checked here as the exact complement of
    // multicast.
    EXPECT_EQ(a.is_unicast(), !a.is_multicast()) << c.addr;
  }
}

// The scope is the low nibble of the second octet, so the flag bits above it do not matter: ff1e
// gives 0x1e & 0x0F = 14, Global. Nibbles 0 and 15 match no case. fe02::1 has nibble 2 but is
// rejected first, because its first octet is not 0xFF.
TEST(Ipv6Addr, MulticastScopes) {
  struct Case {
    const char* addr;
    const char* scope;  // Debug of the scope, or "none"
  } cases[] = {
      {"ff01::1", "InterfaceLocal"}, {"ff02::1", "LinkLocal"}, {"ff03::1", "RealmLocal"},
      {"ff04::1", "AdminLocal"},     {"ff05::1", "SiteLocal"}, {"ff08::1", "OrganizationLocal"},
      {"ff1e::1", "Global"},         {"ff00::1", "none"},      {"ff0f::1", "none"},
      {"fe02::1", "none"},
  };
  for (const Case& c : cases) {
    auto scope = v6(c.addr).multicast_scope();
    // This value stays when the option is empty, so the option is dereferenced only when it holds
    // a scope.
    std::string got = "none";
    if (scope.is_some()) {
      vela::String text = vela::format("{:?}", *scope);
      got.assign(text.data(), text.len());
    }
    EXPECT_EQ(got, c.scope) << c.addr;
  }
}

TEST(IpAddrConversions, BetweenTheForms) {
  Ipv4Addr a(192, 0, 2, 1);
  EXPECT_EQ(a.to_bits(), 0xC0000201u);
  EXPECT_EQ(Ipv4Addr::from_bits(0xC0000201u), a);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(a.octets(), (vela::Array<vela::u8, 4>{192, 0, 2, 1}));
  EXPECT_EQ(Ipv4Addr::from_octets({127, 0, 0, 1}), Ipv4Addr::LOCALHOST);
  EXPECT_EQ(a.to_ipv6_mapped(), v6("::ffff:192.0.2.1"));
  EXPECT_EQ(a.to_ipv6_compatible(), v6("::192.0.2.1"));

  Ipv6Addr b = v6("2001:db8::1:2");
  // The shift by 96 puts 2001:db8 in the top two segments; the last two, 1 and 2, read as 1 << 16
  // | 2 = 0x10002.
  EXPECT_EQ(b.to_bits(), (vela::u128{0x20010db8} << 96) | 0x10002);
  EXPECT_EQ(Ipv6Addr::from_bits(b.to_bits()), b);
  EXPECT_EQ(b.segments(), (vela::Array<vela::u16, 8>{0x2001, 0xdb8, 0, 0, 0, 0, 1, 2}));
  // Octet 2 is the high byte of the second segment, 0x0db8.
  EXPECT_EQ(b.octets()[2], 0x0d);
  EXPECT_EQ(Ipv6Addr::from_octets(b.octets()), b);
  EXPECT_EQ(Ipv6Addr::from_segments(b.segments()), b);

  // Mapped addresses give their IPv4 address to both conversions, compatible ones to one.
  EXPECT_EQ(*v6("::ffff:1.2.3.4").to_ipv4_mapped(), Ipv4Addr(1, 2, 3, 4));
  EXPECT_EQ(*v6("::ffff:1.2.3.4").to_ipv4(), Ipv4Addr(1, 2, 3, 4));
  EXPECT_TRUE(v6("::1.2.3.4").to_ipv4_mapped().is_none());
  EXPECT_EQ(*v6("::1.2.3.4").to_ipv4(), Ipv4Addr(1, 2, 3, 4));
  // The upper 96 bits of ::1 are zero, so it counts as IPv4-compatible.
  EXPECT_EQ(*Ipv6Addr::LOCALHOST.to_ipv4(), Ipv4Addr(0, 0, 0, 1));
  EXPECT_TRUE(v6("1::1.2.3.4").to_ipv4().is_none());
  // All 96 upper bits are compared: here they are 0x1FFFF, not 0xFFFF, so the ffff segment alone
  // is not enough.
  EXPECT_TRUE(v6("::1:ffff:1.2.3.4").to_ipv4().is_none());

  EXPECT_EQ(v6("::ffff:127.0.0.1").to_canonical(), IpAddr(Ipv4Addr::LOCALHOST));
  EXPECT_TRUE(IpAddr(v6("::ffff:127.0.0.1")).to_canonical().is_loopback());
  // The predicate asks the held IPv6 address, whose bits are not 1; only to_canonical exposes the
  // IPv4 loopback.
  EXPECT_FALSE(IpAddr(v6("::ffff:127.0.0.1")).is_loopback());
  EXPECT_EQ(v6("::1.2.3.4").to_canonical(), IpAddr(v6("::1.2.3.4")));

  SocketAddr s(IpAddr(a), 80);
  EXPECT_TRUE(s.is_ipv4());
  // Changing the family must keep port 80 and leave the flow information and scope id at zero.
  s.set_ip(IpAddr(b));
  EXPECT_EQ(s, SocketAddr(SocketAddrV6(b, 80, 0, 0)));
  s.set_port(443);
  EXPECT_EQ(s.ip(), IpAddr(b));
  EXPECT_EQ(s.as_v6()->port(), 443);
  EXPECT_EQ(s.as_v4(), nullptr);
}

TEST(IpAddrConversions, MasksAndOrder) {
  // In the third octet 77 & 240 is 0x4D & 0xF0 = 0x40, which is 64; the last octet is cleared.
  Ipv4Addr net = v4("192.168.77.9") & v4("255.255.240.0");
  EXPECT_EQ(net, v4("192.168.64.0"));
  net |= v4("0.0.0.255");
  EXPECT_EQ(net, v4("192.168.64.255"));
  // The mask ends inside the third segment: 0xaaaa & 0xff00 is 0xaa00, and everything after it
  // becomes zero.
  Ipv6Addr p = v6("2001:db8:aaaa:bbbb::1") & v6("ffff:ffff:ff00::");
  EXPECT_EQ(p, v6("2001:db8:aa00::"));
  p |= Ipv6Addr::LOCALHOST;
  EXPECT_EQ(p, v6("2001:db8:aa00::1"));

  // Addresses order as numbers, IPv4 before IPv6, socket addresses by address then port.
  EXPECT_LT(v4("9.255.255.255"), v4("10.0.0.0"));
  EXPECT_LT(v6("::ffff"), v6("1::"));
  EXPECT_LT(IpAddr(Ipv4Addr::BROADCAST), IpAddr(Ipv6Addr::UNSPECIFIED));
  // Both hold only zero bits, so the family alone makes them unequal.
  EXPECT_NE(IpAddr(Ipv4Addr::UNSPECIFIED), IpAddr(Ipv6Addr::UNSPECIFIED));
  EXPECT_LT(SocketAddrV4(v4("1.2.3.4"), 9), SocketAddrV4(v4("1.2.3.5"), 1));
  // The lower port decides, although its scope id is the larger one.
  EXPECT_LT(SocketAddrV6(Ipv6Addr::LOCALHOST, 1, 0, 9), SocketAddrV6(Ipv6Addr::LOCALHOST, 2, 0, 0));
  // Flow information takes part in equality even though the displayed text omits it.
  EXPECT_NE(SocketAddrV6(Ipv6Addr::LOCALHOST, 1, 1, 0), SocketAddrV6(Ipv6Addr::LOCALHOST, 1, 0, 0));
  EXPECT_LT(SocketAddr(SocketAddrV4(Ipv4Addr::BROADCAST, 65535)),
            SocketAddr(SocketAddrV6(Ipv6Addr::UNSPECIFIED, 0, 0, 0)));

  // These checks fail the build, not the run, and need the predicates and operators to stay
  // constexpr.
  static_assert(Ipv4Addr::LOCALHOST.is_loopback() && Ipv6Addr::LOCALHOST.is_loopback());
  static_assert((Ipv4Addr(10, 1, 2, 3) & Ipv4Addr(255, 0, 0, 0)) == Ipv4Addr(10, 0, 0, 0));
}

}  // namespace
