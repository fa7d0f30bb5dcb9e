// Display of the address types.
//
// Each text is rendered into a DisplayBuffer sized for the longest text of its type and then
// handed to `Formatter::pad` as one string: without width or precision that is a single write
// of the text, with them the whole address is padded or cut, never its parts.
#include <cstring>

#include "vela/core/fmt/formatter.h"
#include "vela/core/net/display_buffer.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/num/fmt_int.h"

namespace vela::core::net {

namespace {

// The longest text of each type: 255.255.255.255; eight groups of four digits and seven
// colons; an IPv4 address, ':' and a 5-digit port; brackets around an IPv6 address, '%' and
// a 10-digit scope id, "]:" and a 5-digit port.
constexpr usize IPV4_MAX = 15;
constexpr usize IPV6_MAX = 39;
constexpr usize SOCKET_V4_MAX = IPV4_MAX + 1 + 5;
constexpr usize SOCKET_V6_MAX = 1 + IPV6_MAX + 1 + 10 + 2 + 5;
static_assert(SOCKET_V4_MAX == 21 && SOCKET_V6_MAX == 58);

// Each writer puts its text at `p`, which has room for the type's longest text, and returns
// the end of what it wrote.

char* put_octet(char* p, u8 v) {
  using fmt::DEC_DIGITS_LUT;
  if (v >= 100) {
    unsigned h = v / 100u;
    *p++ = static_cast<char>('0' + h);
    ::std::memcpy(p, DEC_DIGITS_LUT + 2 * (v - 100u * h), 2);
    return p + 2;
  }
  if (v >= 10) {
    ::std::memcpy(p, DEC_DIGITS_LUT + 2 * v, 2);
    return p + 2;
  }
  *p = static_cast<char>('0' + v);
  return p + 1;
}

// Decimal digits of `v` without leading zeros.
char* put_decimal(char* p, u32 v) {
  char tmp[10];
  char* start = tmp + sizeof(tmp);
  do {
    *--start = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  usize n = static_cast<usize>(tmp + sizeof(tmp) - start);
  ::std::memcpy(p, start, n);
  return p + n;
}

// Lower-case hexadecimal digits of `v` without leading zeros.
char* put_segment(char* p, u16 v) {
  static constexpr char HEX[] = "0123456789abcdef";
  int digits = v >= 0x1000 ? 4 : v >= 0x100 ? 3 : v >= 0x10 ? 2 : 1;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *p++ = HEX[(v >> shift) & 0xF];
  return p;
}

char* put_ipv4(char* p, const Ipv4Addr& a) {
  Array<u8, 4> o = a.octets();
  p = put_octet(p, o[0]);
  *p++ = '.';
  p = put_octet(p, o[1]);
  *p++ = '.';
  p = put_octet(p, o[2]);
  *p++ = '.';
  return put_octet(p, o[3]);
}

// Segments [from, to) separated by ':'.
char* put_segments(char* p, const Array<u16, 8>& s, usize from, usize to) {
  for (usize i = from; i < to; ++i) {
    if (i != from) *p++ = ':';
    p = put_segment(p, s[i]);
  }
  return p;
}

// An IPv4-mapped address as ::ffff:a.b.c.d. Otherwise the longest run of two or more zero
// segments (the leftmost of equally long runs) becomes "::"; a single zero segment stays "0".
char* put_ipv6(char* p, const Ipv6Addr& a) {
  if (a.is_ipv4_mapped()) {
    ::std::memcpy(p, "::ffff:", 7);
    return put_ipv4(p + 7, *a.to_ipv4_mapped());
  }
  Array<u16, 8> s = a.segments();
  usize best_start = 0, best_len = 0;
  for (usize i = 0; i < 8;) {
    if (s[i] != 0) {
      ++i;
      continue;
    }
    usize start = i;
    while (i < 8 && s[i] == 0) ++i;
    if (i - start > best_len) {
      best_start = start;
      best_len = i - start;
    }
  }
  if (best_len < 2) return put_segments(p, s, 0, 8);
  p = put_segments(p, s, 0, best_start);
  *p++ = ':';
  *p++ = ':';
  return put_segments(p, s, best_start + best_len, 8);
}

char* put_socket_v4(char* p, const SocketAddrV4& a) {
  p = put_ipv4(p, a.ip());
  *p++ = ':';
  return put_decimal(p, a.port());
}

char* put_socket_v6(char* p, const SocketAddrV6& a) {
  *p++ = '[';
  p = put_ipv6(p, a.ip());
  if (a.scope_id() != 0) {
    *p++ = '%';
    p = put_decimal(p, a.scope_id());
  }
  *p++ = ']';
  *p++ = ':';
  return put_decimal(p, a.port());
}

// Renders `value` with `put` into a buffer of capacity N and pads the text as a whole.
template <usize N, class T>
fmt::Result pad_rendered(fmt::Formatter& f, const T& value, char* (*put)(char*, const T&)) {
  DisplayBuffer<N> buf;
  buf.commit(put(buf.reserve(N), value));
  return f.pad(buf.as_str());
}

}  // namespace

}  // namespace vela::core::net

namespace vela::core::fmt {

using namespace net;

Result Display<Ipv4Addr>::fmt(const Ipv4Addr& a, Formatter& f) {
  return pad_rendered<IPV4_MAX>(f, a, put_ipv4);
}

Result Display<Ipv6Addr>::fmt(const Ipv6Addr& a, Formatter& f) {
  return pad_rendered<IPV6_MAX>(f, a, put_ipv6);
}

Result Display<IpAddr>::fmt(const IpAddr& a, Formatter& f) {
  if (const Ipv4Addr* v4 = a.as_v4()) return Display<Ipv4Addr>::fmt(*v4, f);
  return Display<Ipv6Addr>::fmt(*a.as_v6(), f);
}

Result Display<SocketAddrV4>::fmt(const SocketAddrV4& a, Formatter& f) {
  return pad_rendered<SOCKET_V4_MAX>(f, a, put_socket_v4);
}

Result Display<SocketAddrV6>::fmt(const SocketAddrV6& a, Formatter& f) {
  return pad_rendered<SOCKET_V6_MAX>(f, a, put_socket_v6);
}

Result Display<SocketAddr>::fmt(const SocketAddr& a, Formatter& f) {
  if (const SocketAddrV4* v4 = a.as_v4()) return Display<SocketAddrV4>::fmt(*v4, f);
  return Display<SocketAddrV6>::fmt(*a.as_v6(), f);
}

Result Debug<Ipv6MulticastScope>::fmt(const Ipv6MulticastScope& s, Formatter& f) {
  switch (s) {
    case Ipv6MulticastScope::InterfaceLocal:
      return f.write_str("InterfaceLocal");
    case Ipv6MulticastScope::LinkLocal:
      return f.write_str("LinkLocal");
    case Ipv6MulticastScope::RealmLocal:
      return f.write_str("RealmLocal");
    case Ipv6MulticastScope::AdminLocal:
      return f.write_str("AdminLocal");
    case Ipv6MulticastScope::SiteLocal:
      return f.write_str("SiteLocal");
    case Ipv6MulticastScope::OrganizationLocal:
      return f.write_str("OrganizationLocal");
    case Ipv6MulticastScope::Global:
      return f.write_str("Global");
  }
  return ok();
}

}  // namespace vela::core::fmt
