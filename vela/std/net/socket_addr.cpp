/*
 * Turns a host and port, or host:port text, into a list of addresses. Both resolve functions try
 * to parse a literal first and call lookup_host just when that fails, because a lookup may block.
 * The lookup's answers are then drained into a vector in their order.
 */
#include "vela/std/net/socket_addr.h"

#include "vela/core/str/from_str_impls.h"

namespace vela::std::net::socket_addr {

io::Result<SocketAddrIter> collect_lookup(sys::net::LookupHost&& lookup) {
  ::vela::alloc::vec::Vec<SocketAddr> addrs;
  // An empty lookup still gives Ok, with no addresses; each_addr turns that into an error.
  for (Option<SocketAddr> a = lookup.next(); a.is_some(); a = lookup.next()) addrs.push(*a);
  return Ok(SocketAddrIter(::std::move(addrs)));
}

io::Result<SocketAddrIter> resolve_host_port(Str host, u16 port) {
  auto v4 = Ipv4Addr::parse_ascii(host.as_bytes());
  if (v4.is_ok()) return Ok(SocketAddrIter(SocketAddr(SocketAddrV4(*v4, port))));
  auto v6 = Ipv6Addr::parse_ascii(host.as_bytes());
  if (v6.is_ok()) return Ok(SocketAddrIter(SocketAddr(SocketAddrV6(*v6, port, 0, 0))));
  io::Result<sys::net::LookupHost> lookup = sys::net::lookup_host(host, port);
  VELA_IO_TRY(lookup);
  return collect_lookup(::std::move(*lookup));
}

io::Result<SocketAddrIter> resolve_socket_addr_text(Str text) {
  auto literal = SocketAddr::parse_ascii(text.as_bytes());
  if (literal.is_ok()) return Ok(SocketAddrIter(*literal));
  // For "localhost:80" the scan runs from 12 down to 10, so the host is the first 9 bytes and the
  // port text is "80".
  usize colon = text.len();
  while (colon > 0 && text.byte(colon - 1) != ':') --colon;
  if (colon == 0)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "invalid socket address"));
  // `colon` is one past the last ':'; both sides of an ASCII byte are character boundaries.
  auto port = vela::parse<u16>(text.unchecked_from(colon));
  if (port.is_err())
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "invalid port value"));
  io::Result<sys::net::LookupHost> lookup =
      sys::net::lookup_host(text.unchecked_to(colon - 1), *port);
  VELA_IO_TRY(lookup);
  return collect_lookup(::std::move(*lookup));
}

}  // namespace vela::std::net::socket_addr
