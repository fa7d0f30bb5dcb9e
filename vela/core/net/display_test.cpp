// Text forms of the addresses: the IPv6 compression rules, the mapped form, padding of the
// whole text, and that every text parses back to the value it came from.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "vela/core/net/socket_addr.h"
#include "vela/format.h"

namespace {

using vela::Str;
using namespace vela::core::net;

std::string S(const vela::String& s) {
  return std::string(s.data(), s.len());
}

TEST(AddrDisplay, Ipv6CompressesTheLongestZeroRun) {
  struct Case {
    Ipv6Addr addr;
    const char* text;
  } cases[] = {
      {Ipv6Addr(0, 0, 0, 0, 0, 0, 0, 1), "::1"},
      {Ipv6Addr(0, 0, 0, 0, 0, 0, 0, 0), "::"},
      {Ipv6Addr(1, 0, 0, 0, 0, 0, 0, 0), "1::"},
      {Ipv6Addr(1, 0, 0, 2, 0, 0, 0, 3), "1:0:0:2::3"},       // the longer run wins
      {Ipv6Addr(1, 0, 0, 2, 0, 0, 3, 4), "1::2:0:0:3:4"},     // equal runs: the first wins
      {Ipv6Addr(1, 0, 2, 3, 4, 5, 6, 7), "1:0:2:3:4:5:6:7"},  // one zero group stays
      {Ipv6Addr(1, 2, 3, 4, 5, 6, 7, 0), "1:2:3:4:5:6:7:0"},
      {Ipv6Addr(0, 1, 0, 0, 1, 0, 0, 1), "0:1::1:0:0:1"},
      {Ipv6Addr(0x2001, 0xdb8, 0, 0, 0, 0, 0xa, 0xBCDE), "2001:db8::a:bcde"},
      {Ipv6Addr(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      // IPv4-mapped addresses show the IPv4 form; IPv4-compatible ones do not.
      {Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0xc000, 0x201), "::ffff:192.0.2.1"},
      {Ipv6Addr(0, 0, 0, 0, 0, 0, 0xc000, 0x201), "::c000:201"},
      {Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0, 0), "::ffff:0.0.0.0"},
      {Ipv6Addr(0, 0, 0, 0, 1, 0xffff, 0xc000, 0x201), "::1:ffff:c000:201"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S(vela::format("{}", c.addr)), c.text);
    EXPECT_EQ(S(vela::format("{:?}", c.addr)), c.text);
  }
}

TEST(AddrDisplay, WidthAndPrecisionApplyToTheWholeText) {
  Ipv4Addr a(192, 168, 0, 1);
  // 192.168.0.1 is 11 characters, so width 20 leaves 9 for the padding.
  EXPECT_EQ(S(vela::format("{:>20}", a)), "         192.168.0.1");
  EXPECT_EQ(S(vela::format("{:20}|", a)), "192.168.0.1         |");
  EXPECT_EQ(S(vela::format("{:*^15}", a)), "**192.168.0.1**");
  EXPECT_EQ(S(vela::format("{:.6}", a)), "192.16");
  EXPECT_EQ(S(vela::format("{:>8.3}", a)), "     192");
  EXPECT_EQ(S(vela::format("{:5}", a)), "192.168.0.1");
  EXPECT_EQ(S(vela::format("{:>20?}", a)), "         192.168.0.1");
  EXPECT_EQ(S(vela::format("{:-<12}", Ipv6Addr::LOCALHOST)), "::1---------");
  EXPECT_EQ(S(vela::format("{:>20}", IpAddr(Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0x102, 0x304)))),
            "      ::ffff:1.2.3.4");
  EXPECT_EQ(S(vela::format("{:>12}", SocketAddrV4(Ipv4Addr(1, 2, 3, 4), 80))), "  1.2.3.4:80");
  EXPECT_EQ(S(vela::format("{:^14}", SocketAddr(SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 2)))),
            "  [::1%2]:80  ");
}

TEST(AddrDisplay, SocketAddressForms) {
  EXPECT_EQ(S(vela::format("{}", SocketAddrV4(Ipv4Addr(1, 2, 3, 4), 0))), "1.2.3.4:0");
  // The scope id shows only when it is not zero; the flow information never shows.
  EXPECT_EQ(S(vela::format("{}", SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 2))), "[::1%2]:80");
  EXPECT_EQ(S(vela::format("{}", SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 7, 0))), "[::1]:80");
  // The longest texts fill their buffers exactly.
  EXPECT_EQ(S(vela::format("{}", SocketAddrV4(Ipv4Addr::BROADCAST, 65535))),
            "255.255.255.255:65535");
  Ipv6Addr full(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xfffe);
  std::string longest =
      S(vela::format("{:?}", SocketAddr(SocketAddrV6(full, 65535, 0, 4294967295u))));
  EXPECT_EQ(longest, "[ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe%4294967295]:65535");
  EXPECT_EQ(longest.size(), 58u);
}

TEST(AddrDisplay, ScopedSocketAddressRoundTripsBothWays) {
  auto parsed = vela::parse<SocketAddrV6>("[::1%2]:80");
  ASSERT_TRUE(parsed.is_ok());
  EXPECT_EQ(parsed->scope_id(), 2u);
  EXPECT_EQ(parsed->flowinfo(), 0u);
  EXPECT_EQ(S(vela::format("{}", *parsed)), "[::1%2]:80");
}

// Parses the text that `value` displays as and compares the result with `value`.
template <class T>
void expect_round_trip(const T& value) {
  vela::String text = vela::format("{}", value);
  auto back = vela::parse<T>(Str(text.data(), text.len()));
  ASSERT_TRUE(back.is_ok()) << S(text);
  EXPECT_TRUE(*back == value) << S(text);
}

// Addresses whose segments are mostly zero or 0xffff, so that runs of zeros, mapped and
// compatible forms turn up often, with small and large ports and scope ids.
TEST(AddrDisplay, EveryTextParsesBackToItsValue) {
  std::mt19937_64 rng(20240611);
  auto segment = [&]() -> vela::u16 {
    switch (rng() % 4) {
      case 0:
      case 1:
        return 0;
      case 2:
        return 0xffff;
      default:
        return static_cast<vela::u16>(rng() >> (rng() % 16));
    }
  };
  for (int i = 0; i < 2000; ++i) {
    Ipv4Addr v4 = Ipv4Addr::from_bits(static_cast<vela::u32>(rng() >> (rng() % 32)));
    Ipv6Addr v6(segment(), segment(), segment(), segment(), segment(), segment(), segment(),
                segment());
    auto port = static_cast<vela::u16>(rng() >> (rng() % 64));
    auto scope = static_cast<vela::u32>(rng() % 3 == 0 ? 0 : rng() >> (rng() % 64));
    expect_round_trip(v4);
    expect_round_trip(v6);
    expect_round_trip(IpAddr(v4));
    expect_round_trip(IpAddr(v6));
    expect_round_trip(SocketAddrV4(v4, port));
    expect_round_trip(SocketAddrV6(v6, port, 0, scope));
    expect_round_trip(SocketAddr(SocketAddrV4(v4, port)));
    expect_round_trip(SocketAddr(SocketAddrV6(v6, port, 0, scope)));
  }
}

}  // namespace
