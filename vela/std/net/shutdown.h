// std::net::Shutdown: which directions of a connection shutdown closes (Read, Write, Both),
// for TCP and Unix-domain sockets alike.
#pragma once

#include "vela/std/sys/net/connection/socket.h"

namespace vela::std::net {
using sys::net::Shutdown;
}  // namespace vela::std::net
