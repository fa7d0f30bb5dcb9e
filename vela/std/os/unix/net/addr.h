// The address of a Unix-domain socket: unnamed, a path in the file system, or an abstract
// name (Linux).
//
// The value is the kernel's sockaddr_un (the family and 108 bytes of path) with the length
// the kernel reported or will be handed. The form follows from both:
//
//   length 2 (the family alone)        unnamed: a socket never bound, or one end of a pair
//   more, first path byte not zero     a path: the bytes before the NUL that the length counts
//   more, first path byte zero         an abstract name: the length - 3 bytes after the zero
//
// A path must be shorter than 108 bytes (it is stored with its NUL) and hold no NUL byte;
// binding or connecting to "/tmp/s" uses the length 2 + 6 + 1 = 9. Abstract names live in a
// namespace of their own, outside the file system, and vanish with their last socket.
//
// Debug: (unnamed); "/tmp/s" (pathname); an abstract name quoted with its bytes escaped,
// "name\x00" (abstract).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::addr {

using sys::net::connection::socket::SockaddrUn;
using sys::net::connection::socket::SUN_PATH_OFFSET;

// A path's address record and the length to hand to bind, connect or sendto.
struct SockaddrUnLen {
  SockaddrUn addr;
  u32 len;
};

// The record for `path`. InvalidInput "paths must not contain interior null bytes" for a
// NUL anywhere in it, InvalidInput "path must be shorter than SUN_LEN" for 108 bytes or more.
// The empty path is the unnamed address (length 2).
[[nodiscard]] io::Result<SockaddrUnLen> sockaddr_un(path::Path path);

class SocketAddr {
 public:
  // The address the kernel returned in `addr` with length `len`: 0 (what recvfrom reports
  // for an unnamed sender) is the unnamed address; another family than AF_UNIX is
  // InvalidInput "file descriptor did not correspond to a Unix socket".
  [[nodiscard]] static io::Result<SocketAddr> from_parts(const SockaddrUn& addr, u32 len);
  // The address of a path (see sockaddr_un).
  [[nodiscard]] static io::Result<SocketAddr> from_pathname(path::Path path);
  // The abstract address `name` (any bytes, NUL included); InvalidInput "abstract socket name
  // must be shorter than SUN_LEN" when it does not fit after the leading zero.
  [[nodiscard]] static io::Result<SocketAddr> from_abstract_name(Slice<u8> name);
  // The unnamed address.
  static SocketAddr unnamed();

  [[nodiscard]] bool is_unnamed() const { return len_ == SUN_PATH_OFFSET; }
  // The path of a path address; none for the other forms.
  [[nodiscard]] Option<path::Path> as_pathname() const;
  // The name of an abstract address; none for the other forms.
  [[nodiscard]] Option<Slice<u8>> as_abstract_name() const;

  // The record and length as the kernel takes them.
  const SockaddrUn& as_raw() const { return addr_; }
  u32 len() const { return len_; }

 private:
  SocketAddr(const SockaddrUn& addr, u32 len) : addr_(addr), len_(len) {}
  // The path bytes the length covers.
  Slice<u8> path_bytes() const;

  SockaddrUn addr_;
  u32 len_;
};

// The socket's own address (getsockname) and its peer's (getpeername).
[[nodiscard]] io::Result<SocketAddr> local_addr_of(const sys::net::Socket& socket);
[[nodiscard]] io::Result<SocketAddr> peer_addr_of(const sys::net::Socket& socket);

// The Debug form of the Unix socket types: `name` { fd, local, peer }, each address only when
// it can be read and the peer only when `with_peer`.
core::fmt::Result debug_unix_socket(core::fmt::Formatter& f, Str name,
                                    const sys::net::Socket& socket, bool with_peer);

}  // namespace vela::std::os::unix::net::addr

namespace vela::std::os::unix::net {
using addr::sockaddr_un;
using addr::SocketAddr;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

template <>
struct Debug<::vela::std::os::unix::net::SocketAddr> {
  static Result fmt(const ::vela::std::os::unix::net::SocketAddr& a, Formatter& f);
};

}  // namespace vela::core::fmt
