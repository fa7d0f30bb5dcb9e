// The text syntax of IP and socket addresses, and the error of a text that does not follow it.
//
// Every address type parses from text (`FromStr`) and from raw bytes (`parse_ascii`); the
// functions are declared with the types (ip_addr.h, socket_addr.h) and implemented in
// parser.cpp. The syntax, exactly:
//
//   IPv4          four decimal numbers separated by '.', each at most 3 digits, at most 255,
//                 with no leading zero ("0" itself is fine); an `Ipv4Addr` text longer than 15
//                 bytes is refused before it is read.
//   IPv6          up to 8 groups of at most 4 hexadecimal digits (either case, leading zeros
//                 allowed) separated by ':'; one "::" may stand for one or more zero groups;
//                 the last two groups may be written as an IPv4 address. "::", "::1" and "1::"
//                 are addresses; 9 groups, two "::" or a "::" that stands for nothing are not.
//   port          ':' and a decimal number of any length (leading zeros allowed) below 65536.
//   scope id      '%' and a decimal number below 2^32.
//   SocketAddrV4  an IPv4 address and a port: 192.0.2.1:80
//   SocketAddrV6  '[', an IPv6 address, an optional scope id (0 when absent), ']' and a port:
//                 [fe80::1%2]:80; the flow information is always 0.
//   IpAddr        an IPv4 address, else an IPv6 address; SocketAddr likewise.
//
// The whole text must be one address: nothing may precede or follow it, not even spaces.
// The error names the type that was asked for, not what went wrong.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/types.h"

namespace vela::core::net::parser {

// Which type a failed parse was for.
enum class AddrKind : u8 {
  Ip,        // "invalid IP address syntax"
  Ipv4,      // "invalid IPv4 address syntax"
  Ipv6,      // "invalid IPv6 address syntax"
  Socket,    // "invalid socket address syntax"
  SocketV4,  // "invalid IPv4 socket address syntax"
  SocketV6,  // "invalid IPv6 socket address syntax"
};

// A text that is not an address of the requested type. Display writes the kind's message
// through the formatter's padding; Debug shows AddrParseError(Kind).
class AddrParseError {
 public:
  explicit constexpr AddrParseError(AddrKind kind) : kind_(kind) {}
  constexpr AddrKind kind() const { return kind_; }
  friend constexpr bool operator==(AddrParseError, AddrParseError) = default;

 private:
  AddrKind kind_;
};

}  // namespace vela::core::net::parser

namespace vela::core::net {
using parser::AddrKind;
using parser::AddrParseError;
}  // namespace vela::core::net

namespace vela::core::fmt {

template <>
struct Debug<net::AddrKind> {
  static Result fmt(const net::AddrKind& kind, Formatter& f);
};
template <>
struct Display<net::AddrParseError> {
  static Result fmt(const net::AddrParseError& e, Formatter& f);
};
template <>
struct Debug<net::AddrParseError> {
  static Result fmt(const net::AddrParseError& e, Formatter& f);
};

}  // namespace vela::core::fmt
