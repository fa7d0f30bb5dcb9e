// The address parser: a cursor over the input bytes and one reader per piece of syntax.
//
// Each reader either consumes its syntax and succeeds, or leaves the cursor where it was and
// fails, so alternatives can be tried in turn. A parse succeeds only when its reader succeeds
// and the whole input has been consumed. The syntax itself is described in parser.h.
#include "vela/core/net/parser.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/socket_addr.h"

namespace vela::core::net {

namespace {

constexpr bool is_digit(u8 c) {
  return static_cast<u8>(c - '0') < 10;
}

// The value of a hexadecimal digit in either case, or 16 for any other byte.
constexpr u32 hex_value(u8 c) {
  if (is_digit(c)) return c - '0';
  u8 lower = c | 0x20;
  if (static_cast<u8>(lower - 'a') < 6) return lower - 'a' + 10;
  return 16;
}

class Parser {
 public:
  explicit Parser(Slice<u8> input) : p_(input.data()), end_(input.data() + input.len()) {}

  bool at_end() const { return p_ == end_; }

  // One IPv4 address: four decimal numbers separated by '.'.
  bool read_ipv4(Ipv4Addr& out) {
    const u8* start = p_;
    u8 o[4];
    for (usize i = 0; i < 4; ++i) {
      if ((i != 0 && !read_given('.')) || !read_octet(o[i])) {
        p_ = start;
        return false;
      }
    }
    out = Ipv4Addr(o[0], o[1], o[2], o[3]);
    return true;
  }

  // One IPv6 address: a head of up to 8 groups, and unless it has all 8, "::" and a tail of
  // up to 7 minus the head's groups, placed at the end with zeros between. An IPv4 address
  // may end the tail, or the head only when the head is then complete.
  bool read_ipv6(Ipv6Addr& out) {
    const u8* start = p_;
    u16 groups[8];
    bool head_ipv4 = false;
    usize head = read_groups(groups, 8, head_ipv4);
    if (head < 8) {
      if (head_ipv4 || !read_double_colon()) {
        p_ = start;
        return false;
      }
      u16 tail[7];
      bool tail_ipv4 = false;
      usize n = read_groups(tail, 7 - head, tail_ipv4);
      for (usize i = head; i < 8 - n; ++i) groups[i] = 0;
      for (usize i = 0; i < n; ++i) groups[8 - n + i] = tail[i];
    }
    out = Ipv6Addr(groups[0], groups[1], groups[2], groups[3], groups[4], groups[5], groups[6],
                   groups[7]);
    return true;
  }

  // ':' and a decimal number below 65536, of any length.
  bool read_port(u16& out) {
    const u8* start = p_;
    u64 v = 0;
    if (read_given(':') && read_decimal(0xFFFF, v)) {
      out = static_cast<u16>(v);
      return true;
    }
    p_ = start;
    return false;
  }

  // '%' and a decimal number below 2^32, of any length.
  bool read_scope_id(u32& out) {
    const u8* start = p_;
    u64 v = 0;
    if (read_given('%') && read_decimal(0xFFFFFFFF, v)) {
      out = static_cast<u32>(v);
      return true;
    }
    p_ = start;
    return false;
  }

  bool read_socket_v4(SocketAddrV4& out) {
    const u8* start = p_;
    Ipv4Addr ip;
    u16 port = 0;
    if (read_ipv4(ip) && read_port(port)) {
      out = SocketAddrV4(ip, port);
      return true;
    }
    p_ = start;
    return false;
  }

  bool read_socket_v6(SocketAddrV6& out) {
    const u8* start = p_;
    Ipv6Addr ip;
    u32 scope_id = 0;
    u16 port = 0;
    if (read_given('[') && read_ipv6(ip)) {
      read_scope_id(scope_id);  // optional
      if (read_given(']') && read_port(port)) {
        out = SocketAddrV6(ip, port, 0, scope_id);
        return true;
      }
    }
    p_ = start;
    return false;
  }

 private:
  bool read_given(u8 c) {
    if (p_ != end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }

  bool read_double_colon() {
    if (end_ - p_ >= 2 && p_[0] == ':' && p_[1] == ':') {
      p_ += 2;
      return true;
    }
    return false;
  }

  // A decimal number of at most 3 digits, at most 255, without a leading zero.
  bool read_octet(u8& out) {
    const u8* q = p_;
    u32 v = 0;
    while (q != end_ && is_digit(*q)) {
      if (q - p_ == 3) return false;
      v = v * 10 + (*q++ - '0');
    }
    usize digits = static_cast<usize>(q - p_);
    if (digits == 0 || (digits > 1 && *p_ == '0') || v > 255) return false;
    out = static_cast<u8>(v);
    p_ = q;
    return true;
  }

  // A decimal number of at least one digit whose value is at most `max` (below 2^32);
  // leading zeros are allowed.
  bool read_decimal(u64 max, u64& out) {
    const u8* q = p_;
    u64 v = 0;
    while (q != end_ && is_digit(*q)) {
      v = v * 10 + (*q++ - '0');
      if (v > max) return false;
    }
    if (q == p_) return false;
    out = v;
    p_ = q;
    return true;
  }

  // Up to `limit` groups separated by ':' into `out`; returns how many were read. Where at
  // least two groups' room is left, an IPv4 address is tried first; it fills two groups,
  // ends the list and sets `ipv4`. The list ends before the first separator that is not
  // followed by a group.
  usize read_groups(u16* out, usize limit, bool& ipv4) {
    for (usize i = 0; i < limit; ++i) {
      const u8* before = p_;
      if (i != 0 && !read_given(':')) return i;
      // Hexadecimal digits from here; an IPv4 address can only start here when the decimal
      // digits that open it, and so these, are one to three and followed by '.'.
      const u8* q = p_;
      u32 v = 0;
      while (q != end_ && q - p_ <= 4) {
        u32 d = hex_value(*q);
        if (d == 16) break;
        v = v << 4 | d;
        ++q;
      }
      usize digits = static_cast<usize>(q - p_);
      if (i + 1 < limit && digits <= 3 && q != end_ && *q == '.') {
        Ipv4Addr a;
        if (read_ipv4(a)) {
          out[i] = static_cast<u16>(a.to_bits() >> 16);
          out[i + 1] = static_cast<u16>(a.to_bits());
          ipv4 = true;
          return i + 2;
        }
      }
      if (digits == 0 || digits > 4) {
        p_ = before;
        return i;
      }
      out[i] = static_cast<u16>(v);
      p_ = q;
    }
    return limit;
  }

  const u8* p_;
  const u8* end_;
};

// Runs `read` over the whole of `input`: its value when it succeeds and consumes everything.
template <class T, class Read>
core::result::Result<T, AddrParseError> parse_whole(Slice<u8> input, AddrKind kind, Read read) {
  Parser p(input);
  T value{};
  if (read(p, value) && p.at_end()) return Ok(value);
  return Err(AddrParseError(kind));
}

}  // namespace

namespace ip_addr {

core::result::Result<Ipv4Addr, AddrParseError> Ipv4Addr::parse_ascii(Slice<u8> b) {
  // No IPv4 text is longer than 255.255.255.255.
  if (b.len() > 15) return Err(AddrParseError(AddrKind::Ipv4));
  return parse_whole<Ipv4Addr>(b, AddrKind::Ipv4,
                               [](Parser& p, Ipv4Addr& a) { return p.read_ipv4(a); });
}

core::result::Result<Ipv6Addr, AddrParseError> Ipv6Addr::parse_ascii(Slice<u8> b) {
  return parse_whole<Ipv6Addr>(b, AddrKind::Ipv6,
                               [](Parser& p, Ipv6Addr& a) { return p.read_ipv6(a); });
}

core::result::Result<IpAddr, AddrParseError> IpAddr::parse_ascii(Slice<u8> b) {
  Parser p(b);
  Ipv4Addr v4;
  if (p.read_ipv4(v4) && p.at_end()) return Ok(IpAddr(v4));
  Parser q(b);
  Ipv6Addr v6;
  if (q.read_ipv6(v6) && q.at_end()) return Ok(IpAddr(v6));
  return Err(AddrParseError(AddrKind::Ip));
}

}  // namespace ip_addr

namespace socket_addr {

core::result::Result<SocketAddrV4, AddrParseError> SocketAddrV4::parse_ascii(Slice<u8> b) {
  Parser p(b);
  SocketAddrV4 a(Ipv4Addr(), 0);
  if (p.read_socket_v4(a) && p.at_end()) return Ok(a);
  return Err(AddrParseError(AddrKind::SocketV4));
}

core::result::Result<SocketAddrV6, AddrParseError> SocketAddrV6::parse_ascii(Slice<u8> b) {
  Parser p(b);
  SocketAddrV6 a(Ipv6Addr(), 0, 0, 0);
  if (p.read_socket_v6(a) && p.at_end()) return Ok(a);
  return Err(AddrParseError(AddrKind::SocketV6));
}

core::result::Result<SocketAddr, AddrParseError> SocketAddr::parse_ascii(Slice<u8> b) {
  Parser p(b);
  SocketAddrV4 v4(Ipv4Addr(), 0);
  if (p.read_socket_v4(v4) && p.at_end()) return Ok(SocketAddr(v4));
  Parser q(b);
  SocketAddrV6 v6(Ipv6Addr(), 0, 0, 0);
  if (q.read_socket_v6(v6) && q.at_end()) return Ok(SocketAddr(v6));
  return Err(AddrParseError(AddrKind::Socket));
}

}  // namespace socket_addr

}  // namespace vela::core::net

namespace vela::core::str::traits {

using namespace net;

core::result::Result<Ipv4Addr, AddrParseError> FromStr<Ipv4Addr>::from_str(Str s) {
  return Ipv4Addr::parse_ascii(s.as_bytes());
}
core::result::Result<Ipv6Addr, AddrParseError> FromStr<Ipv6Addr>::from_str(Str s) {
  return Ipv6Addr::parse_ascii(s.as_bytes());
}
core::result::Result<IpAddr, AddrParseError> FromStr<IpAddr>::from_str(Str s) {
  return IpAddr::parse_ascii(s.as_bytes());
}
core::result::Result<SocketAddrV4, AddrParseError> FromStr<SocketAddrV4>::from_str(Str s) {
  return SocketAddrV4::parse_ascii(s.as_bytes());
}
core::result::Result<SocketAddrV6, AddrParseError> FromStr<SocketAddrV6>::from_str(Str s) {
  return SocketAddrV6::parse_ascii(s.as_bytes());
}
core::result::Result<SocketAddr, AddrParseError> FromStr<SocketAddr>::from_str(Str s) {
  return SocketAddr::parse_ascii(s.as_bytes());
}

}  // namespace vela::core::str::traits

namespace vela::core::fmt {

namespace {

Str kind_name(net::AddrKind k) {
  switch (k) {
    case net::AddrKind::Ip:
      return "Ip";
    case net::AddrKind::Ipv4:
      return "Ipv4";
    case net::AddrKind::Ipv6:
      return "Ipv6";
    case net::AddrKind::Socket:
      return "Socket";
    case net::AddrKind::SocketV4:
      return "SocketV4";
    case net::AddrKind::SocketV6:
      return "SocketV6";
  }
  return "";
}

Str kind_message(net::AddrKind k) {
  switch (k) {
    case net::AddrKind::Ip:
      return "invalid IP address syntax";
    case net::AddrKind::Ipv4:
      return "invalid IPv4 address syntax";
    case net::AddrKind::Ipv6:
      return "invalid IPv6 address syntax";
    case net::AddrKind::Socket:
      return "invalid socket address syntax";
    case net::AddrKind::SocketV4:
      return "invalid IPv4 socket address syntax";
    case net::AddrKind::SocketV6:
      return "invalid IPv6 socket address syntax";
  }
  return "";
}

}  // namespace

Result Debug<net::AddrKind>::fmt(const net::AddrKind& kind, Formatter& f) {
  return f.write_str(kind_name(kind));
}

Result Display<net::AddrParseError>::fmt(const net::AddrParseError& e, Formatter& f) {
  return f.pad(kind_message(e.kind()));
}

Result Debug<net::AddrParseError>::fmt(const net::AddrParseError& e, Formatter& f) {
  net::AddrKind kind = e.kind();
  return f.debug_tuple_field1_finish("AddrParseError", kind);
}

}  // namespace vela::core::fmt
