// The address parser: what each type accepts and refuses, and the error it reports.

#include <gtest/gtest.h>

#include <string>

#include "vela/core/net/socket_addr.h"
#include "vela/format.h"

namespace {

using vela::Str;
using vela::u16;
using namespace vela::core::net;

// Copies by pointer and length, so the text needs no terminator, and gives gtest a std::string it
// can compare with a literal and print.
std::string S(const vela::String& s) {
  return std::string(s.data(), s.len());
}

// The error text of parsing `text` as T, or "ok".
template <class T>
std::string outcome(const std::string& text) {
  // Passing the size explicitly keeps every byte of the text, whatever it holds, and avoids a
  // search for a terminator.
  auto r = vela::parse<T>(Str(text.data(), text.size()));
  // The error goes through Display, whose message differs for each AddrKind. Comparing the text
  // therefore checks which type the error names as well as the refusal, and "ok" matches none of
  // the messages.
  return r.is_ok() ? "ok" : S(vela::format("{}", r.error()));
}

TEST(AddrParse, Ipv4AcceptsFourDecimalOctetsOnly) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"0.0.0.0", true},         {"1.2.3.4", true},    {"255.255.255.255", true},
      {"10.0.0.10", true},       {"01.2.3.4", false},  {"1.2.3.04", false},
      {"1.2.3.00", false},       {"1.2.3.256", false}, {"1.2.3.1000", false},
      {"1.2.3", false},          {"1.2.3.4.5", false}, {"1.2.3.", false},
      {".1.2.3", false},         {"1..2.3", false},    {"1.2.3.4 ", false},
      {" 1.2.3.4", false},       {"1.2.3.-4", false},  {"1.2.3.+4", false},
      {"0x1.2.3.4", false},      {"", false},          {"1.2.3.4:80", false},
      {"\xd9\xa1.2.3.4", false},  // an Arabic-Indic digit one is not a digit here
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome<Ipv4Addr>(c.text), c.ok ? "ok" : "invalid IPv4 address syntax") << c.text;
  // The table only tells accepted from refused; this checks the values and order of the octets,
  // with numbers of one and three digits.
  EXPECT_EQ(*vela::parse<Ipv4Addr>("192.168.0.1"), Ipv4Addr(192, 168, 0, 1));
}

TEST(AddrParse, Ipv4TextLongerThanFifteenBytesIsRefused) {
  // 16 bytes that start with a valid address, and a 16-byte text of leading zeros that a
  // reader counting only digit values might accept.
  EXPECT_EQ(outcome<Ipv4Addr>("1.2.3.4xxxxxxxxx"), "invalid IPv4 address syntax");
  // At 16 bytes this is one past the limit, so it is refused by length alone, before any digit is
  // looked at.
  EXPECT_EQ(outcome<Ipv4Addr>("255.255.255.2555"), "invalid IPv4 address syntax");
  EXPECT_EQ(outcome<Ipv4Addr>(std::string(100, '1')), "invalid IPv4 address syntax");
  // Parsed through the bytes entry point too, with a NUL after a valid address.
  const vela::u8 bytes[] = {'1', '.', '2', '.', '3', '.', '4', 0};
  EXPECT_TRUE(Ipv4Addr::parse_ascii(vela::Slice<vela::u8>(bytes, 7)).is_ok());
  // The same array with the NUL counted in the length. The reader stops at it after 7 bytes, so
  // the cursor is not at the end. A zero byte inside the text must not pass for the zero padding
  // that follows the copied input.
  EXPECT_TRUE(Ipv4Addr::parse_ascii(vela::Slice<vela::u8>(bytes, 8)).is_err());
}

TEST(AddrParse, Ipv6GroupsDoubleColonAndEmbeddedIpv4) {
  struct Case {
    const char* text;
    Ipv6Addr want;
  } ok[] = {
      {"::", Ipv6Addr()},
      {"::1", Ipv6Addr(0, 0, 0, 0, 0, 0, 0, 1)},
      {"1::", Ipv6Addr(1, 0, 0, 0, 0, 0, 0, 0)},
      {"1:2:3:4:5:6:7:8", Ipv6Addr(1, 2, 3, 4, 5, 6, 7, 8)},
      {"1:2:3:4:5:6:7::", Ipv6Addr(1, 2, 3, 4, 5, 6, 7, 0)},
      {"::2:3:4:5:6:7:8", Ipv6Addr(0, 2, 3, 4, 5, 6, 7, 8)},
      {"1::8", Ipv6Addr(1, 0, 0, 0, 0, 0, 0, 8)},
      {"0000:00:0::0001", Ipv6Addr(0, 0, 0, 0, 0, 0, 0, 1)},
      {"ABCD:ef01::fFfF", Ipv6Addr(0xabcd, 0xef01, 0, 0, 0, 0, 0, 0xffff)},
      {"::ffff:192.0.2.1", Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0xc000, 0x201)},
      {"::1.2.3.4", Ipv6Addr(0, 0, 0, 0, 0, 0, 0x102, 0x304)},
      {"1:2:3:4:5:6:1.2.3.4", Ipv6Addr(1, 2, 3, 4, 5, 6, 0x102, 0x304)},
      {"1::5:6:255.255.255.255", Ipv6Addr(1, 0, 0, 0, 5, 6, 0xffff, 0xffff)},
  };
  for (const Case& c : ok) {
    auto r = vela::parse<Ipv6Addr>(c.text);
    // ASSERT rather than EXPECT, because the next line dereferences the result, which holds no
    // address after a failure.
    ASSERT_TRUE(r.is_ok()) << c.text;
    EXPECT_EQ(*r, c.want) << c.text;
  }
  const char* bad[] = {
      "1:2:3:4:5:6:7:8:9",  // 9 groups
      "1::2::3",            // two "::"
      "::1::",              // two "::"
      "1:2:3:4:5:6:7:8::",  // "::" standing for nothing
      "1:2:3:4::5:6:7:8",   // the same, in the middle
      "1:2:3:4:5:6:7",      // 7 groups and no "::"
      ":1::",
      "1::2:",
      "1:::2",
      ":::",
      ":",
      "",
      "12345::",  // a group of 5 digits
      "g::",
      "::1 ",
      "[::1]",
      "1.2.3.4",                // an IPv4 address alone
      "1.2.3.4::",              // an IPv4 address before the end
      "1:2:3:4:5:6:7:1.2.3.4",  // an IPv4 address as the ninth and tenth groups
      "::1:2:3:4:5:6:1.2.3.4",  // likewise after "::"
      "::01.2.3.4",
      "::1.2.3.256",
      "::1.2.3",
      "::ffff:1.2.3.4.5",
  };
  for (const char* text : bad)
    EXPECT_EQ(outcome<Ipv6Addr>(text), "invalid IPv6 address syntax") << text;
}

TEST(AddrParse, IpAddrTriesIpv4ThenIpv6) {
  EXPECT_EQ(*vela::parse<IpAddr>("1.2.3.4"), IpAddr(Ipv4Addr(1, 2, 3, 4)));
  EXPECT_EQ(*vela::parse<IpAddr>("::1.2.3.4"), IpAddr(Ipv6Addr(0, 0, 0, 0, 0, 0, 0x102, 0x304)));
  // The IPv4 attempt reads the address but does not reach the end, so the cursor goes back and
  // IPv6 is tried, which refuses an IPv4 address as its head.
  EXPECT_EQ(outcome<IpAddr>("1.2.3.4:80"), "invalid IP address syntax");
  // A scope id is read only inside the brackets of a socket address, so here "%2" is left over.
  EXPECT_EQ(outcome<IpAddr>("::1%2"), "invalid IP address syntax");
}

TEST(AddrParse, SocketAddressesAndTheirPortsAndScopeIds) {
  // Leading zeros are fine in a port, though not in an octet, and do not make it octal.
  auto v4 = vela::parse<SocketAddrV4>("1.2.3.4:0080");
  ASSERT_TRUE(v4.is_ok());
  EXPECT_EQ(*v4, SocketAddrV4(Ipv4Addr(1, 2, 3, 4), 80));
  EXPECT_EQ(vela::parse<SocketAddrV4>("0.0.0.0:65535")->port(), 65535);
  // Leading zeros keep the running value at 0, so a long run of them cannot overflow it.
  EXPECT_EQ(vela::parse<SocketAddrV4>("0.0.0.0:000000000000000000001")->port(), 1);
  // Texts too long for the parser's stack copy are read in place, with the same rules.
  std::string zeros(70, '0');
  // 8 + 70 + 2 = 80 bytes, above the 64 that are copied. The concatenated string is a temporary
  // that lives until the full expression ends, so the pointer from c_str() outlasts the parse.
  EXPECT_EQ(*vela::parse<SocketAddr>(Str(("1.2.3.4:" + zeros + "80").c_str())),
            SocketAddr(SocketAddrV4(Ipv4Addr(1, 2, 3, 4), 80)));
  EXPECT_EQ(*vela::parse<SocketAddr>(Str(("[::ffff:1.2.3.4%" + zeros + "7]:" + zeros).c_str())),
            SocketAddr(SocketAddrV6(Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0x102, 0x304), 0, 0, 7)));
  EXPECT_EQ(outcome<SocketAddr>("1.2.3.4:" + zeros + "65536"), "invalid socket address syntax");
  // The zeros join the last octet, which then has more than 3 digits, so the dotted tail is
  // refused. The first 255 is then read as a hexadecimal group, and the '.' after it ends the list
  // at 7 groups with no "::".
  EXPECT_EQ(outcome<IpAddr>("1111:2222:3333:4444:5555:6666:255.255.255.255" + zeros),
            "invalid IP address syntax");

  auto v6 = vela::parse<SocketAddrV6>("[::1%2]:80");
  ASSERT_TRUE(v6.is_ok());
  // The constructor takes the flow information before the scope id, so 0 and 2 must not be
  // swapped.
  EXPECT_EQ(*v6, SocketAddrV6(Ipv6Addr::LOCALHOST, 80, 0, 2));
  // 2^32 - 1, the largest scope id; the table below refuses the next number.
  EXPECT_EQ(vela::parse<SocketAddrV6>("[fe80::1%4294967295]:1")->scope_id(), 4294967295u);
  EXPECT_EQ(vela::parse<SocketAddrV6>("[::ffff:1.2.3.4]:0")->ip(),
            Ipv6Addr(0, 0, 0, 0, 0, 0xffff, 0x102, 0x304));

  auto any = vela::parse<SocketAddr>("[::1]:8080");
  ASSERT_TRUE(any.is_ok());
  EXPECT_EQ(*any, SocketAddr(SocketAddrV6(Ipv6Addr::LOCALHOST, 8080, 0, 0)));
  EXPECT_EQ(*vela::parse<SocketAddr>("127.0.0.1:1"),
            SocketAddr(SocketAddrV4(Ipv4Addr::LOCALHOST, 1)));

  // Each text is parsed as all three types, so a row also shows that SocketAddr accepts what
  // either specific type accepts. In "[::1%]:80" the optional scope id fails and gives back the
  // '%', which then stands where ']' is required.
  struct Bad {
    const char* text;
    const char* v4;  // as SocketAddrV4, SocketAddrV6 and SocketAddr; "ok" when accepted
    const char* v6;
    const char* any;
  } bad[] = {
      {"1.2.3.4:65536", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"1.2.3.4", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"1.2.3.4:", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"1.2.3.4:+80", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[::1]:80", "invalid IPv4 socket address syntax", "ok", "ok"},
      {"1.2.3.4:80", "ok", "invalid IPv6 socket address syntax", "ok"},
      {"::1:80", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[::1]", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[::1]:", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[::1%]:80", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[::1%4294967296]:80", "invalid IPv4 socket address syntax",
       "invalid IPv6 socket address syntax", "invalid socket address syntax"},
      {"[::1]:99999", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[1.2.3.4]:80", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
      {"[::1] :80", "invalid IPv4 socket address syntax", "invalid IPv6 socket address syntax",
       "invalid socket address syntax"},
  };
  for (const Bad& c : bad) {
    EXPECT_EQ(outcome<SocketAddrV4>(c.text), c.v4) << c.text;
    EXPECT_EQ(outcome<SocketAddrV6>(c.text), c.v6) << c.text;
    EXPECT_EQ(outcome<SocketAddr>(c.text), c.any) << c.text;
  }
}

TEST(AddrParse, ErrorFormsPadAndDebug) {
  auto e = vela::parse<Ipv4Addr>("01.2.3.4").error();
  EXPECT_EQ(e.kind(), AddrKind::Ipv4);
  // The message has 27 characters, so right alignment in a width of 30 puts 3 spaces before it.
  EXPECT_EQ(S(vela::format("[{:>30}]", e)), "[   invalid IPv4 address syntax]");
  // Padding also honours a precision, which cuts the message to its first 7 characters.
  EXPECT_EQ(S(vela::format("{:.7}", e)), "invalid");
  EXPECT_EQ(S(vela::format("{:?}", e)), "AddrParseError(Ipv4)");
  // Empty input fails at the missing '[', and the error still carries the requested kind.
  EXPECT_EQ(S(vela::format("{:?}", vela::parse<SocketAddrV6>("").error())),
            "AddrParseError(SocketV6)");
}

}  // namespace
