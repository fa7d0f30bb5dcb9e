// std::os::unix::net: Unix-domain sockets (streams, listeners, datagrams), their addresses,
// peer credentials, and the passing of descriptors and credentials as ancillary data.
#pragma once

#include "vela/std/os/unix/net/addr.h"
#include "vela/std/os/unix/net/ancillary.h"
#include "vela/std/os/unix/net/datagram.h"
#include "vela/std/os/unix/net/listener.h"
#include "vela/std/os/unix/net/stream.h"
#include "vela/std/os/unix/net/ucred.h"
