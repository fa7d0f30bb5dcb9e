// Socket address values: an IP address with a port, SocketAddrV4, SocketAddrV6 and SocketAddr.
//
// These are the values a socket binds to, connects to and reports for its peer. They hold the
// port in host order; the socket layer converts them to and from the kernel's address
// structures. Text forms: 192.0.2.1:80 and [2001:db8::1%2]:80, where the '%' part (the scope
// id, the index of the interface a link-local address belongs to) appears only when it is not
// zero. The flow information of an IPv6 socket address is never part of its text. Display
// pads the whole text as one string; Debug writes the same text.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/hash/hash.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/parser.h"
#include "vela/core/result/result.h"
#include "vela/core/str/from_str.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::net::socket_addr {

// An IPv4 address and a port.
class SocketAddrV4 {
 public:
  constexpr SocketAddrV4(Ipv4Addr ip, u16 port) : ip_(ip), port_(port) {}
  static constexpr SocketAddrV4 new_(Ipv4Addr ip, u16 port) { return SocketAddrV4(ip, port); }

  // An IPv4 address and a port (parser.h), else AddrParseError(SocketV4).
  [[nodiscard]] static core::result::Result<SocketAddrV4, AddrParseError> parse_ascii(Slice<u8> b);

  constexpr const Ipv4Addr& ip() const { return ip_; }
  constexpr void set_ip(Ipv4Addr ip) { ip_ = ip; }
  constexpr u16 port() const { return port_; }
  constexpr void set_port(u16 port) { port_ = port; }

  friend constexpr bool operator==(const SocketAddrV4&, const SocketAddrV4&) = default;
  friend constexpr bool operator<(const SocketAddrV4& a, const SocketAddrV4& b) {
    if (!(a.ip_ == b.ip_)) return a.ip_ < b.ip_;
    return a.port_ < b.port_;
  }
  friend constexpr bool operator>(const SocketAddrV4& a, const SocketAddrV4& b) { return b < a; }
  friend constexpr bool operator<=(const SocketAddrV4& a, const SocketAddrV4& b) {
    return !(b < a);
  }
  friend constexpr bool operator>=(const SocketAddrV4& a, const SocketAddrV4& b) {
    return !(a < b);
  }

 private:
  Ipv4Addr ip_;
  u16 port_;
};

// An IPv6 address, a port, the flow information of the IPv6 header and the scope id. Equality
// and order take all four fields into account, in that order.
class SocketAddrV6 {
 public:
  constexpr SocketAddrV6(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id)
      : ip_(ip), port_(port), flowinfo_(flowinfo), scope_id_(scope_id) {}
  static constexpr SocketAddrV6 new_(Ipv6Addr ip, u16 port, u32 flowinfo, u32 scope_id) {
    return SocketAddrV6(ip, port, flowinfo, scope_id);
  }

  // '[', an IPv6 address, an optional scope id, ']' and a port (parser.h), else
  // AddrParseError(SocketV6).
  [[nodiscard]] static core::result::Result<SocketAddrV6, AddrParseError> parse_ascii(Slice<u8> b);

  constexpr const Ipv6Addr& ip() const { return ip_; }
  constexpr void set_ip(Ipv6Addr ip) { ip_ = ip; }
  constexpr u16 port() const { return port_; }
  constexpr void set_port(u16 port) { port_ = port; }
  constexpr u32 flowinfo() const { return flowinfo_; }
  constexpr void set_flowinfo(u32 flowinfo) { flowinfo_ = flowinfo; }
  constexpr u32 scope_id() const { return scope_id_; }
  constexpr void set_scope_id(u32 scope_id) { scope_id_ = scope_id; }

  friend constexpr bool operator==(const SocketAddrV6&, const SocketAddrV6&) = default;
  friend constexpr bool operator<(const SocketAddrV6& a, const SocketAddrV6& b) {
    if (!(a.ip_ == b.ip_)) return a.ip_ < b.ip_;
    if (a.port_ != b.port_) return a.port_ < b.port_;
    if (a.flowinfo_ != b.flowinfo_) return a.flowinfo_ < b.flowinfo_;
    return a.scope_id_ < b.scope_id_;
  }
  friend constexpr bool operator>(const SocketAddrV6& a, const SocketAddrV6& b) { return b < a; }
  friend constexpr bool operator<=(const SocketAddrV6& a, const SocketAddrV6& b) {
    return !(b < a);
  }
  friend constexpr bool operator>=(const SocketAddrV6& a, const SocketAddrV6& b) {
    return !(a < b);
  }

 private:
  Ipv6Addr ip_;
  u16 port_;
  u32 flowinfo_;
  u32 scope_id_;
};

// An IPv4 or an IPv6 socket address. Every IPv4 socket address orders before every IPv6 one.
class SocketAddr {
 public:
  // The storage of the larger variant is cleared first, so that no byte of the value is ever
  // indeterminate.
  constexpr SocketAddr(SocketAddrV4 a) : v6_(Ipv6Addr(), 0, 0, 0), is_v6_(false) { v4_ = a; }
  constexpr SocketAddr(SocketAddrV6 a) : v6_(a), is_v6_(true) {}
  // `ip` with `port`; an IPv6 address gets flow information 0 and scope id 0.
  constexpr SocketAddr(IpAddr ip, u16 port) : SocketAddr(of(ip, port)) {}
  static constexpr SocketAddr new_(IpAddr ip, u16 port) { return SocketAddr(ip, port); }

  // The IPv4 form, else the IPv6 form (parser.h), else AddrParseError(Socket).
  [[nodiscard]] static core::result::Result<SocketAddr, AddrParseError> parse_ascii(Slice<u8> b);

  constexpr bool is_ipv4() const { return !is_v6_; }
  constexpr bool is_ipv6() const { return is_v6_; }
  // The socket address of the variant it holds; null for the other one.
  constexpr const SocketAddrV4* as_v4() const { return is_v6_ ? nullptr : &v4_; }
  constexpr const SocketAddrV6* as_v6() const { return is_v6_ ? &v6_ : nullptr; }

  constexpr IpAddr ip() const { return is_v6_ ? IpAddr(v6_.ip()) : IpAddr(v4_.ip()); }
  // Replaces the address, keeping the port; an address of the other family replaces the
  // whole socket address (flow information and scope id 0).
  constexpr void set_ip(IpAddr ip) {
    if (ip.is_ipv6() == is_v6_) {
      if (is_v6_)
        v6_.set_ip(*ip.as_v6());
      else
        v4_.set_ip(*ip.as_v4());
    } else {
      *this = SocketAddr(ip, port());
    }
  }
  constexpr u16 port() const { return is_v6_ ? v6_.port() : v4_.port(); }
  constexpr void set_port(u16 port) {
    if (is_v6_)
      v6_.set_port(port);
    else
      v4_.set_port(port);
  }

  friend constexpr bool operator==(const SocketAddr& a, const SocketAddr& b) {
    if (a.is_v6_ != b.is_v6_) return false;
    return a.is_v6_ ? a.v6_ == b.v6_ : a.v4_ == b.v4_;
  }
  friend constexpr bool operator<(const SocketAddr& a, const SocketAddr& b) {
    if (a.is_v6_ != b.is_v6_) return b.is_v6_;
    return a.is_v6_ ? a.v6_ < b.v6_ : a.v4_ < b.v4_;
  }
  friend constexpr bool operator>(const SocketAddr& a, const SocketAddr& b) { return b < a; }
  friend constexpr bool operator<=(const SocketAddr& a, const SocketAddr& b) { return !(b < a); }
  friend constexpr bool operator>=(const SocketAddr& a, const SocketAddr& b) { return !(a < b); }

 private:
  static constexpr SocketAddr of(IpAddr ip, u16 port) {
    if (const Ipv6Addr* a = ip.as_v6()) return SocketAddrV6(*a, port, 0, 0);
    return SocketAddrV4(*ip.as_v4(), port);
  }

  union {
    SocketAddrV4 v4_;
    SocketAddrV6 v6_;
  };
  bool is_v6_;
};

}  // namespace vela::core::net::socket_addr

namespace vela::core::net {
using socket_addr::SocketAddr;
using socket_addr::SocketAddrV4;
using socket_addr::SocketAddrV6;
}  // namespace vela::core::net

namespace vela::core::fmt {

template <>
struct Display<net::SocketAddrV4> {
  static Result fmt(const net::SocketAddrV4& a, Formatter& f);
};
template <>
struct Display<net::SocketAddrV6> {
  static Result fmt(const net::SocketAddrV6& a, Formatter& f);
};
template <>
struct Display<net::SocketAddr> {
  static Result fmt(const net::SocketAddr& a, Formatter& f);
};
template <>
struct Debug<net::SocketAddrV4> : Display<net::SocketAddrV4> {};
template <>
struct Debug<net::SocketAddrV6> : Display<net::SocketAddrV6> {};
template <>
struct Debug<net::SocketAddr> : Display<net::SocketAddr> {};

}  // namespace vela::core::fmt

namespace vela::core::str::traits {

template <>
struct FromStr<net::SocketAddrV4> {
  [[nodiscard]] static core::result::Result<net::SocketAddrV4, net::AddrParseError> from_str(Str s);
};
template <>
struct FromStr<net::SocketAddrV6> {
  [[nodiscard]] static core::result::Result<net::SocketAddrV6, net::AddrParseError> from_str(Str s);
};
template <>
struct FromStr<net::SocketAddr> {
  [[nodiscard]] static core::result::Result<net::SocketAddr, net::AddrParseError> from_str(Str s);
};

}  // namespace vela::core::str::traits

namespace vela::core::hash {
// Every field that equality compares, in order; SocketAddr as its family (0 for IPv4, 1 for
// IPv6), then the address.
template <>
struct Hash<net::SocketAddrV4> {
  template <class H>
  static void hash(const net::SocketAddrV4& a, H& h) {
    Hash<net::Ipv4Addr>::hash(a.ip(), h);
    h.write_u16(a.port());
  }
};
template <>
struct Hash<net::SocketAddrV6> {
  template <class H>
  static void hash(const net::SocketAddrV6& a, H& h) {
    Hash<net::Ipv6Addr>::hash(a.ip(), h);
    h.write_u16(a.port());
    h.write_u32(a.flowinfo());
    h.write_u32(a.scope_id());
  }
};
template <>
struct Hash<net::SocketAddr> {
  template <class H>
  static void hash(const net::SocketAddr& a, H& h) {
    h.write_isize(a.is_ipv6() ? 1 : 0);
    if (const net::SocketAddrV4* v4 = a.as_v4()) {
      Hash<net::SocketAddrV4>::hash(*v4, h);
    } else {
      Hash<net::SocketAddrV6>::hash(*a.as_v6(), h);
    }
  }
};
}  // namespace vela::core::hash
