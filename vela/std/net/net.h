// std::net: TCP and UDP sockets, host-name resolution, and the address values they use.
//
// The address types are the values of core::net, named here as well so that networking code
// needs one namespace: IpAddr, Ipv4Addr, Ipv6Addr, SocketAddr, SocketAddrV4, SocketAddrV6,
// Ipv6MulticastScope and AddrParseError.
#pragma once

#include "vela/core/net/ip_addr.h"
#include "vela/core/net/parser.h"
#include "vela/core/net/socket_addr.h"
#include "vela/std/net/hostname.h"
#include "vela/std/net/shutdown.h"
#include "vela/std/net/socket_addr.h"
#include "vela/std/net/tcp.h"
#include "vela/std/net/udp.h"
#include "vela/std/sys/net/connection/socket.h"

namespace vela::std::net {

using core::net::AddrParseError;
using core::net::IpAddr;
using core::net::Ipv4Addr;
using core::net::Ipv6Addr;
using core::net::Ipv6MulticastScope;
using core::net::SocketAddr;
using core::net::SocketAddrV4;
using core::net::SocketAddrV6;

}  // namespace vela::std::net
