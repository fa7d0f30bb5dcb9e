/*
 * Reads a connected socket's peer credentials into a UCred and prints them for Debug.
 */
#include "vela/std/os/unix/net/ucred.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/option/option_fmt.h"

namespace vela::std::os::unix::net::ucred {

io::Result<UCred> peer_cred(const sys::net::Socket& socket) {
  io::Result<sys::net::connection::socket::UcredRecord> r = socket.peer_cred();
  VELA_IO_TRY(r);
  // Initialisers follow UCred's field order: swapping uid and gid would still compile. The pid is
  // wrapped unconditionally, so it is Some on success.
  return Ok(UCred{r->uid, r->gid, Option<i32>(r->pid)});
}

}  // namespace vela::std::os::unix::net::ucred

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::UCred>::fmt(const ::vela::std::os::unix::net::UCred& c,
                                                     Formatter& f) {
  return f.debug_struct("UCred")
      .field("uid", c.uid)
      .field("gid", c.gid)
      .field("pid", c.pid)
      .finish();
}

}  // namespace vela::core::fmt
