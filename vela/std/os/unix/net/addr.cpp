/*
 * Converts between Unix socket addresses and the sockaddr_un records the kernel uses. An address
 * is a record plus a length, and the two together tell its three forms apart: no path bytes is
 * unnamed, a leading NUL is abstract, and anything else is a pathname. Constructors set the length
 * to match the form, and the accessors and Debug output rely on it when reading back.
 */
#include "vela/std/os/unix/net/addr.h"

#include <cstring>

#include "vela/core/fmt/builders.h"
#include "vela/core/slice/escape_ascii.h"
#include "vela/core/slice/memchr.h"

namespace vela::std::os::unix::net::addr {
namespace {

// AF_UNIX
constexpr u16 FAMILY = static_cast<u16>(sys::net::Family::Unix);
constexpr usize PATH_CAPACITY = sizeof(SockaddrUn::sun_path);

// Zeroing the whole record supplies the NUL that ends a pathname and the one that begins an
// abstract name, so the builders copy only the name itself.
SockaddrUn empty_record() {
  SockaddrUn a;
  ::std::memset(&a, 0, sizeof a);
  a.sun_family = FAMILY;
  return a;
}

}  // namespace

io::Result<SockaddrUnLen> sockaddr_un(path::Path path) {
  Slice<u8> bytes = path.as_encoded_bytes();
  if (core::slice::memchr::memchr(0, bytes).is_some())
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput,
                                   "paths must not contain interior null bytes"));
  // Equality is refused too, because the terminating NUL needs a byte: with Linux's 108-byte
  // sun_path the longest path is 107 bytes.
  if (bytes.len() >= PATH_CAPACITY)
    return Err(
        VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "path must be shorter than SUN_LEN"));
  // The length starts as the header alone, which is what an empty path keeps. With an offset of 2,
  // "/tmp/s" gives 2 + 6 + 1 = 9.
  SockaddrUnLen out{empty_record(), SUN_PATH_OFFSET};
  if (bytes.is_empty()) return Ok(out);
  ::std::memcpy(out.addr.sun_path, bytes.data(), bytes.len());
  // The stored NUL is part of the length of a path address.
  out.len = static_cast<u32>(SUN_PATH_OFFSET + bytes.len() + (bytes[0] != 0 ? 1 : 0));
  return Ok(out);
}

io::Result<SocketAddr> SocketAddr::from_parts(const SockaddrUn& addr, u32 len) {
  // A zero length means no address was written, so the family is not checked. Storing the offset
  // instead keeps the subtraction in path_bytes from wrapping.
  if (len == 0) return Ok(SocketAddr(addr, SUN_PATH_OFFSET));
  if (addr.sun_family != FAMILY)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput,
                                   "file descriptor did not correspond to a Unix socket"));
  return Ok(SocketAddr(addr, len));
}

io::Result<SocketAddr> SocketAddr::from_pathname(path::Path path) {
  io::Result<SockaddrUnLen> a = sockaddr_un(path);
  VELA_IO_TRY(a);
  return Ok(SocketAddr(a->addr, a->len));
}

io::Result<SocketAddr> SocketAddr::from_abstract_name(Slice<u8> name) {
  // The extra byte is the leading NUL; no terminator is stored, so the name may fill the rest.
  if (name.len() + 1 > PATH_CAPACITY)
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput,
                                   "abstract socket name must be shorter than SUN_LEN"));
  SockaddrUn a = empty_record();
  if (!name.is_empty()) ::std::memcpy(a.sun_path + 1, name.data(), name.len());
  // For "abc" and an offset of 2 this is 2 + 1 + 3 = 6. The length alone marks the end, so NULs
  // inside the name are kept.
  return Ok(SocketAddr(a, static_cast<u32>(SUN_PATH_OFFSET + 1 + name.len())));
}

SocketAddr SocketAddr::unnamed() {
  return SocketAddr(empty_record(), SUN_PATH_OFFSET);
}

Slice<u8> SocketAddr::path_bytes() const {
  // A length that reaches past the path area is a fault of whoever made it; slicing panics.
  return Slice<u8>(addr_.sun_path, PATH_CAPACITY).slice_to(len_ - SUN_PATH_OFFSET);
}

Option<path::Path> SocketAddr::as_pathname() const {
  // The unnamed test comes first because an unnamed address has no path bytes in use, and its
  // zeroed first byte would say nothing about its form.
  if (is_unnamed() || addr_.sun_path[0] == 0) return None;
  Slice<u8> p = path_bytes();
  // Drops the stored terminator, which the length counts: 7 bytes in use for "/tmp/s" give a
  // 6-byte path.
  return path::Path(ffi::OsStr::from_encoded_bytes_unchecked(p.slice_to(p.len() - 1)));
}

Option<Slice<u8>> SocketAddr::as_abstract_name() const {
  if (is_unnamed() || addr_.sun_path[0] != 0) return None;
  return path_bytes().slice_from(1);
}

namespace {

// An address the kernel writes into a sockaddr_un through `call` (getsockname, getpeername).
template <class Call>
io::Result<SocketAddr> address_from(Call call) {
  SockaddrUn a;
  ::std::memset(&a, 0, sizeof a);
  // Passes the capacity in and carries the actual address length out.
  u32 len = sizeof a;
  io::Result<Unit> r = call(&a, &len);
  VELA_IO_TRY(r);
  return SocketAddr::from_parts(a, len);
}

}  // namespace

io::Result<SocketAddr> local_addr_of(const sys::net::Socket& socket) {
  return address_from([&](void* a, u32* len) { return socket.socket_addr_raw(a, len); });
}

io::Result<SocketAddr> peer_addr_of(const sys::net::Socket& socket) {
  return address_from([&](void* a, u32* len) { return socket.peer_addr_raw(a, len); });
}

core::fmt::Result debug_unix_socket(core::fmt::Formatter& f, Str name,
                                    const sys::net::Socket& socket, bool with_peer) {
  core::fmt::builders::DebugStruct d = f.debug_struct(name);
  i32 fd = socket.as_raw_fd();
  d.field("fd", fd);
  auto local = local_addr_of(socket);
  if (local.is_ok()) d.field("local", *local);
  if (with_peer) {
    auto peer = peer_addr_of(socket);
    // A socket without a peer makes this lookup fail, and the field is then omitted.
    if (peer.is_ok()) d.field("peer", *peer);
  }
  return d.finish();
}

}  // namespace vela::std::os::unix::net::addr

namespace vela::core::fmt {

Result Debug<::vela::std::os::unix::net::SocketAddr>::fmt(
    const ::vela::std::os::unix::net::SocketAddr& a, Formatter& f) {
  if (Option<::vela::std::path::Path> p = a.as_pathname(); p.is_some()) {
    VELA_FMT_TRY(Debug<::vela::std::path::Path>::fmt(*p, f));
    return f.write_str(" (pathname)");
  }
  if (Option<Slice<u8>> name = a.as_abstract_name(); name.is_some()) {
    // Abstract names are arbitrary bytes, so they are escaped rather than printed as text.
    VELA_FMT_TRY(Debug<slice::ascii::EscapeAscii>::fmt(slice::escape_ascii(*name), f));
    return f.write_str(" (abstract)");
  }
  return f.write_str("(unnamed)");
}

}  // namespace vela::core::fmt
