// TcpStreamExt: the Linux-only TCP options of a stream.
//
//   TcpStreamExt<TcpStream>::set_quickack(stream, true);
//
// Quick acknowledgement (TCP_QUICKACK) sends acknowledgements at once instead of delaying
// them; the kernel may clear it again on its own, so a reader sees the current state. Deferred
// accept (TCP_DEFER_ACCEPT) makes a listener hand out a connection only once data arrived or
// the given seconds passed; the kernel rounds the seconds to its retransmission steps.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/net/tcp.h"
#include "vela/types.h"

namespace vela::std::os::net::linux_ext::tcp {

template <class T>
struct TcpStreamExt;

template <>
struct TcpStreamExt<std::net::TcpStream> {
  static io::Result<Unit> set_quickack(const std::net::TcpStream& s, bool quickack) {
    return s.socket().set_quickack(quickack);
  }
  [[nodiscard]] static io::Result<bool> quickack(const std::net::TcpStream& s) {
    return s.socket().quickack();
  }
  static io::Result<Unit> set_deferaccept(const std::net::TcpStream& s, u32 secs) {
    return s.socket().set_deferaccept(secs);
  }
  [[nodiscard]] static io::Result<u32> deferaccept(const std::net::TcpStream& s) {
    return s.socket().deferaccept();
  }
};

}  // namespace vela::std::os::net::linux_ext::tcp

namespace vela::std::os::net {
using linux_ext::tcp::TcpStreamExt;
}  // namespace vela::std::os::net
