// ToSocketAddrs: everything that can name the addresses a socket connects or binds to.
//
//   TcpStream::connect(SocketAddr(Ipv4Addr::LOCALHOST, 8080));   // an address: no lookup
//   TcpStream::connect(HostPort{Ipv6Addr::LOCALHOST, 8080});     // an IP address and a port
//   TcpStream::connect(HostPort{"localhost", 8080});             // a host name and a port
//   TcpStream::connect("example.org:80");                        // host:port text
//
// A literal address, or a text that is one ("127.0.0.1:80", "[::1]:80"), never reaches the
// resolver. Any other text is split at its last ':' into a host and a decimal port ("invalid
// socket address" without a ':', "invalid port value" when the port does not fit 16 bits)
// and the host is looked up with getaddrinfo, which may block. "::1:8080" is therefore the
// host "::1" with the port 8080. A host name and a port go to the resolver unless the host
// is an IPv4 or IPv6 address.
//
// `ToSocketAddrs<T>::to_socket_addrs(value)` gives the addresses as a SocketAddrIter, in the
// resolver's order; the socket operations try them in turn (each_addr).
#pragma once

#include "vela/core/mem/move.h"

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/sys/net/connection/lookup.h"
#include "vela/types.h"

namespace vela::std::net::socket_addr {

using core::net::IpAddr;
using core::net::Ipv4Addr;
using core::net::Ipv6Addr;
using core::net::SocketAddr;
using core::net::SocketAddrV4;
using core::net::SocketAddrV6;

// The addresses an input stands for: one held inline (a literal address needs no heap) or a
// list from the resolver. `next` takes them in order; `as_slice` shows those not yet taken.
class SocketAddrIter {
 public:
  explicit SocketAddrIter(SocketAddr one) : one_(one), has_one_(true) {}
  explicit SocketAddrIter(::vela::alloc::vec::Vec<SocketAddr>&& many)
      : one_(Ipv4Addr(), 0), many_(::std::move(many)) {}

  Option<SocketAddr> next() {
    Slice<SocketAddr> rest = as_slice();
    if (rest.is_empty()) return None;
    ++taken_;
    return rest[0];
  }
  Slice<SocketAddr> as_slice() const {
    if (has_one_) return taken_ == 0 ? Slice<SocketAddr>(&one_, 1) : Slice<SocketAddr>();
    return many_.as_slice().slice_from(taken_);
  }
  usize len() const { return as_slice().len(); }
  const SocketAddr* begin() const { return as_slice().begin(); }
  const SocketAddr* end() const { return as_slice().end(); }

 private:
  SocketAddr one_;
  ::vela::alloc::vec::Vec<SocketAddr> many_;
  usize taken_ = 0;
  bool has_one_ = false;
};

// A host (an IP address, a host name) with a port.
template <class Host>
struct HostPort {
  Host host;
  u16 port;
};
template <class Host>
HostPort(Host, u16) -> HostPort<Host>;

// The text forms (host:port) and the host-with-port form of a name.
[[nodiscard]] io::Result<SocketAddrIter> resolve_socket_addr_text(Str text);
[[nodiscard]] io::Result<SocketAddrIter> resolve_host_port(Str host, u16 port);
// Every address of a resolver list, in its order.
[[nodiscard]] io::Result<SocketAddrIter> collect_lookup(sys::net::LookupHost&& lookup);

template <class T>
struct ToSocketAddrs;

template <>
struct ToSocketAddrs<SocketAddr> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(const SocketAddr& a) {
    return Ok(SocketAddrIter(a));
  }
};
template <>
struct ToSocketAddrs<SocketAddrV4> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(const SocketAddrV4& a) {
    return Ok(SocketAddrIter(SocketAddr(a)));
  }
};
template <>
struct ToSocketAddrs<SocketAddrV6> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(const SocketAddrV6& a) {
    return Ok(SocketAddrIter(SocketAddr(a)));
  }
};

// An IP address with a port: that one address.
template <class Ip>
requires(::std::is_same_v<Ip, IpAddr> || ::std::is_same_v<Ip, Ipv4Addr> ||
         ::std::is_same_v<Ip, Ipv6Addr>) struct ToSocketAddrs<HostPort<Ip>> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(const HostPort<Ip>& a) {
    return Ok(SocketAddrIter(SocketAddr(IpAddr(a.host), a.port)));
  }
};

// A host text with a port: the address when the text is one, else the resolver's answer.
template <class Name>
requires(
    ::std::is_same_v<Name, Str> || ::std::is_same_v<Name, const char*> ||
    ::std::is_same_v<Name, ::vela::alloc::string::String>) struct ToSocketAddrs<HostPort<Name>> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(const HostPort<Name>& a) {
    return resolve_host_port(Str(a.host), a.port);
  }
};

// host:port text.
template <>
struct ToSocketAddrs<Str> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(Str text) {
    return resolve_socket_addr_text(text);
  }
};
template <>
struct ToSocketAddrs<const char*> : ToSocketAddrs<Str> {};
template <usize N>
struct ToSocketAddrs<char[N]> : ToSocketAddrs<Str> {};
template <>
struct ToSocketAddrs<::vela::alloc::string::String> {
  [[nodiscard]] static io::Result<SocketAddrIter> to_socket_addrs(
      const ::vela::alloc::string::String& s) {
    return resolve_socket_addr_text(s.as_str());
  }
};

// The input's addresses; the form every socket operation that takes an address starts with.
template <class A>
[[nodiscard]] io::Result<SocketAddrIter> to_socket_addrs(const A& addr) {
  return ToSocketAddrs<A>::to_socket_addrs(addr);
}

// Runs `f` on each address in turn and returns the first success; when every address fails,
// the last error; with no address at all, InvalidInput "could not resolve to any addresses".
// A failed resolution is returned as it is.
template <class F>
auto each_addr(io::Result<SocketAddrIter>&& addrs, F&& f)
    -> decltype(f(::std::declval<const SocketAddr&>())) {
  if (addrs.is_err()) return Err(::std::move(addrs).error());
  Option<io::Error> last;
  for (const SocketAddr& a : *addrs) {
    auto r = f(a);
    if (r.is_ok()) return r;
    last.emplace(::std::move(r).error());
  }
  if (last.is_some()) return Err(::std::move(*last));
  return Err(
      VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "could not resolve to any addresses"));
}

}  // namespace vela::std::net::socket_addr

namespace vela::std::net {
using socket_addr::each_addr;
using socket_addr::HostPort;
using socket_addr::SocketAddrIter;
using socket_addr::to_socket_addrs;
using socket_addr::ToSocketAddrs;
using sys::net::LookupHost;
}  // namespace vela::std::net
