// UCred: the credentials of the process at the other end of a Unix-domain stream, as the
// kernel recorded them when the connection was made (or the pair created).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::ucred {

struct UCred {
  u32 uid;
  u32 gid;
  // Always known on Linux.
  Option<i32> pid;

  friend bool operator==(const UCred&, const UCred&) = default;
};

// SO_PEERCRED of a connected socket.
[[nodiscard]] io::Result<UCred> peer_cred(const sys::net::Socket& socket);

}  // namespace vela::std::os::unix::net::ucred

namespace vela::std::os::unix::net {
using ucred::UCred;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

// UCred { uid: 1000, gid: 1000, pid: Some(42) }
template <>
struct Debug<::vela::std::os::unix::net::UCred> {
  static Result fmt(const ::vela::std::os::unix::net::UCred& c, Formatter& f);
};

}  // namespace vela::core::fmt
