/*
 * Wraps Linux socket calls as methods of Socket, which owns one descriptor. Typed addresses pass
 * through socket_addr_to_c on the way in and socket_addr_from_c on the way out, while the _raw
 * methods take address bytes of any family and do the actual calls. Byte counts go through
 * as_count, which must directly follow the call because it depends on errno. Connecting either
 * blocks in connect_raw or, with a time limit, starts in non-blocking mode and finishes in
 * wait_connected.
 */
#include "vela/std/sys/net/connection/socket.h"

#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "vela/core/panicking/panic.h"
#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/pal/unix/time.h"

namespace vela::std::sys::net::connection::socket {

// The enums are cast straight to int for the kernel, so their values must equal the C constants.
static_assert(static_cast<int>(Family::Unix) == AF_UNIX);
static_assert(static_cast<int>(Family::Inet) == AF_INET);
static_assert(static_cast<int>(Family::Inet6) == AF_INET6);
static_assert(static_cast<int>(SockType::Stream) == SOCK_STREAM);
static_assert(static_cast<int>(SockType::Datagram) == SOCK_DGRAM);
static_assert(static_cast<int>(Shutdown::Read) == SHUT_RD);
static_assert(static_cast<int>(Shutdown::Write) == SHUT_WR);
static_assert(static_cast<int>(Shutdown::Both) == SHUT_RDWR);
// The library's own structs are handed to the kernel under the C types' pointers; size, alignment
// and offsets must agree.
static_assert(sizeof(SockaddrStorage) == sizeof(sockaddr_storage) &&
              alignof(SockaddrStorage) == alignof(sockaddr_storage));
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28);
// The byte buffer is exactly as large as the bigger of the two address forms: 28 bytes for IPv6,
// of which IPv4 uses 16.
static_assert(sizeof(SocketAddrCRepr::bytes) == sizeof(sockaddr_in6));
static_assert(sizeof(SockaddrUn) == sizeof(sockaddr_un) &&
              __builtin_offsetof(SockaddrUn, sun_path) ==
                  __builtin_offsetof(sockaddr_un, sun_path) &&
              __builtin_offsetof(sockaddr_un, sun_path) == SUN_PATH_OFFSET);
static_assert(sizeof(ucred) == sizeof(UcredRecord));
// CMSG_SPACE(4) is the 16-byte header plus a 4-byte payload padded to 8, which makes 24.
static_assert(CMSG_LEVEL_SOCKET == SOL_SOCKET && CMSG_TYPE_RIGHTS == SCM_RIGHTS &&
              CMSG_TYPE_CREDENTIALS == SCM_CREDENTIALS && CMSG_HEADER_SIZE == sizeof(cmsghdr) &&
              CMSG_LEN(0) == CMSG_HEADER_SIZE && CMSG_SPACE(4) == 24);

namespace {

using pal::unix::cvt;
using pal::unix::cvt_r;
using pal::unix::cvt_unit;

// A longer buffer is not an error: the call moves at most READ_LIMIT bytes and the returned count
// tells the caller how far it got.
usize capped(usize len) {
  return len < fd::unix::READ_LIMIT ? len : fd::unix::READ_LIMIT;
}

// Uses cvt rather than cvt_r, so an interrupted transfer is reported to the caller instead of
// repeated. The cast is sound because negative returns have left by then.
io::Result<usize> as_count(ssize_t ret) {
  io::Result<ssize_t> r = cvt(ret);
  VELA_IO_TRY(r);
  return Ok(static_cast<usize>(*r));
}

const sockaddr* as_sockaddr(const void* p) {
  return static_cast<const sockaddr*>(p);
}

io::Error zero_timeout() {
  return VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "cannot set a 0 duration timeout");
}

}  // namespace

// Clearing both structs first keeps padding such as sin_zero at zero. Ports are swapped to network
// order, so 8080 (0x1F90) is stored as the bytes 1F 90; address octets are already in that order
// and are copied as they stand.
SocketAddrCRepr socket_addr_to_c(const SocketAddr& addr) {
  SocketAddrCRepr repr;
  ::std::memset(&repr, 0, sizeof repr);
  if (const core::net::SocketAddrV4* a = addr.as_v4()) {
    sockaddr_in in;
    ::std::memset(&in, 0, sizeof in);
    in.sin_family = AF_INET;
    in.sin_port = htons(a->port());
    Array<u8, 4> octets = a->ip().octets();
    ::std::memcpy(&in.sin_addr, octets.data(), 4);
    ::std::memcpy(repr.bytes, &in, sizeof in);
    repr.len = sizeof in;
  } else {
    const core::net::SocketAddrV6* a6 = addr.as_v6();
    sockaddr_in6 in6;
    ::std::memset(&in6, 0, sizeof in6);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(a6->port());
    // Flow info and scope id are copied without a byte swap here and in socket_addr_from_c, so a
    // round trip preserves them.
    in6.sin6_flowinfo = a6->flowinfo();
    in6.sin6_scope_id = a6->scope_id();
    Array<u8, 16> octets = a6->ip().octets();
    ::std::memcpy(&in6.sin6_addr, octets.data(), 16);
    ::std::memcpy(repr.bytes, &in6, sizeof in6);
    repr.len = sizeof in6;
  }
  return repr;
}

// `len` is the size the kernel reported, and a known family with too short a length panics instead
// of returning an error. The family is read whatever `len` says, so callers clear the storage
// first: an address that was never filled in then reads as family 0 and ends in the InvalidInput
// below.
io::Result<SocketAddr> socket_addr_from_c(const SockaddrStorage& storage, usize len) {
  sa_family_t family;
  ::std::memcpy(&family, storage.bytes, sizeof family);
  if (family == AF_INET) {
    if (len < sizeof(sockaddr_in))
      core::panicking::panic("assertion failed: len >= size_of::<c::sockaddr_in>()");
    // Copied out rather than read through a cast pointer, which would break the aliasing rules.
    sockaddr_in in;
    ::std::memcpy(&in, storage.bytes, sizeof in);
    Array<u8, 4> octets;
    ::std::memcpy(octets.data(), &in.sin_addr, 4);
    return Ok(
        SocketAddr(core::net::SocketAddrV4(Ipv4Addr::from_octets(octets), ntohs(in.sin_port))));
  }
  if (family == AF_INET6) {
    if (len < sizeof(sockaddr_in6))
      core::panicking::panic("assertion failed: len >= size_of::<c::sockaddr_in6>()");
    sockaddr_in6 in6;
    ::std::memcpy(&in6, storage.bytes, sizeof in6);
    Array<u8, 16> octets;
    ::std::memcpy(octets.data(), &in6.sin6_addr, 16);
    return Ok(
        SocketAddr(core::net::SocketAddrV6(Ipv6Addr::from_octets(octets), ntohs(in6.sin6_port),
                                           in6.sin6_flowinfo, in6.sin6_scope_id)));
  }
  return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "invalid argument"));
}

io::Result<Socket> Socket::new_raw(Family family, SockType type) {
  // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
  // exec could inherit the descriptor.
  io::Result<int> fd =
      cvt(::socket(static_cast<int>(family), static_cast<int>(type) | SOCK_CLOEXEC, 0));
  VELA_IO_TRY(fd);
  return Ok(Socket::from_raw_fd(*fd));
}

io::Result<Socket> Socket::new_(const SocketAddr& addr, SockType type) {
  return new_raw(addr.is_ipv4() ? Family::Inet : Family::Inet6, type);
}

io::Result<Socket::Pair> Socket::new_pair(Family family, SockType type) {
  int fds[2];
  io::Result<Unit> r = cvt_unit(
      ::socketpair(static_cast<int>(family), static_cast<int>(type) | SOCK_CLOEXEC, 0, fds));
  VELA_IO_TRY(r);
  // The descriptors get their owners only here, after success; on failure the array holds nothing
  // to close.
  return Ok(Pair{Socket::from_raw_fd(fds[0]), Socket::from_raw_fd(fds[1])});
}

// Makes a single attempt and passes EINTR and EINPROGRESS on, since connect_raw and
// connect_timeout treat them differently.
io::Result<Unit> Socket::connect_once(const void* addr, u32 len) const {
  return cvt_unit(::connect(as_raw_fd(), as_sockaddr(addr), len));
}

io::Result<Unit> Socket::connect_raw(const void* addr, u32 len) const {
  for (;;) {
    io::Result<Unit> r = connect_once(addr, len);
    if (r.is_ok()) return r;
    if (r.error().is_interrupted()) continue;
    // An interrupted connect goes on in the background; a repeat that finds it finished
    // reports EISCONN, which means the connection is there.
    if (r.error().raw_os_error() == Option<io::RawOsError>(EISCONN)) return Ok();
    return r;
  }
}

io::Result<Unit> Socket::connect(const SocketAddr& addr) const {
  SocketAddrCRepr c = socket_addr_to_c(addr);
  return connect_raw(c.as_ptr(), c.len);
}

io::Result<Unit> Socket::connect_timeout(const SocketAddr& addr, Duration timeout) const {
  // Non-blocking mode makes connect return at once with EINPROGRESS, which leaves the waiting to a
  // poll with a limit.
  io::Result<Unit> r = set_nonblocking(true);
  VELA_IO_TRY(r);
  SocketAddrCRepr c = socket_addr_to_c(addr);
  io::Result<Unit> connected = connect_once(c.as_ptr(), c.len);
  // Blocking mode comes back before the outcome is examined, so the exits below share it, even if
  // the socket was non-blocking before the call. The connect error is already stored in
  // `connected`, so this call cannot disturb it.
  r = set_nonblocking(false);
  VELA_IO_TRY(r);
  if (connected.is_ok()) return connected;
  if (connected.error().raw_os_error() != Option<io::RawOsError>(EINPROGRESS)) return connected;
  // Reached only while the connect is still pending; one that finished or failed at once has
  // returned its own result, even with a zero timeout.
  if (timeout.is_zero()) return Err(zero_timeout());
  return wait_connected(timeout);
}

io::Result<Unit> Socket::wait_connected(Duration timeout) const {
  using pal::unix::time::Clock;
  using pal::unix::time::Timespec;
  // The monotonic clock keeps the limit unaffected by changes to the system time.
  const Timespec start = Timespec::now(Clock::Monotonic);
  pollfd pfd{as_raw_fd(), POLLOUT, 0};
  for (;;) {
    auto since = Timespec::now(Clock::Monotonic).sub_timespec(start);
    // A reading earlier than `start` counts as no time elapsed.
    Duration elapsed = since.is_ok() ? *since : Duration();
    // Measured from `start` in every round, so interrupted or shortened polls do not extend the
    // limit.
    if (elapsed >= timeout)
      return Err(VELA_IO_CONST_ERROR(io::ErrorKind::TimedOut, "connection timed out"));
    Duration left = timeout - elapsed;
    // Converts to whole milliseconds, rounding down and saturating on overflow: 1.5 s left gives 1
    // * 1000 + 500 = 1500, and 0.4 ms gives 0, raised to 1 below.
    u64 millis = left.as_secs();
    millis = __builtin_mul_overflow(millis, u64{1000}, &millis) ? ~u64{0} : millis;
    u64 sub = left.subsec_nanos() / 1000000;
    millis = __builtin_add_overflow(millis, sub, &millis) ? ~u64{0} : millis;
    if (millis == 0) millis = 1;  // never a poll that returns at once
    // poll takes an int, so one wait lasts at most 2147483647 ms, about 24.8 days; a longer limit
    // is covered by further rounds.
    int wait = millis > static_cast<u64>(INT32_MAX) ? INT32_MAX : static_cast<int>(millis);
    pfd.revents = 0;
    int n = ::poll(&pfd, 1, wait);
    if (n == -1) {
      io::Error e = io::Error::last_os_error();
      if (e.is_interrupted()) continue;
      return Err(static_cast<io::Error&&>(e));
    }
    // An empty poll is not yet a timeout, because the wait was rounded down or capped; the elapsed
    // check at the top decides.
    if (n == 0) continue;
    // Linux reports a refused connection as POLLOUT together with POLLERR and POLLHUP; the
    // reason is the socket's pending error.
    if ((pfd.revents & (POLLHUP | POLLERR)) != 0) {
      io::Result<Option<io::Error>> pending = take_error();
      VELA_IO_TRY(pending);
      if (pending->is_some()) return Err(static_cast<io::Error&&>(**pending));
      return Err(VELA_IO_CONST_ERROR(io::ErrorKind::Uncategorized, "no error set after POLLHUP"));
    }
    // Writable without an error flag means that the connection is established.
    return Ok();
  }
}

io::Result<Unit> Socket::bind(const SocketAddr& addr) const {
  SocketAddrCRepr c = socket_addr_to_c(addr);
  return bind_raw(c.as_ptr(), c.len);
}

io::Result<Unit> Socket::bind_raw(const void* addr, u32 len) const {
  return cvt_unit(::bind(as_raw_fd(), as_sockaddr(addr), len));
}

io::Result<Unit> Socket::listen(i32 backlog) const {
  return cvt_unit(::listen(as_raw_fd(), backlog));
}

// `len` holds the room at `addr` on entry and the peer address's size on return. cvt_r repeats the
// call on EINTR. SOCK_CLOEXEC is given again because an accepted socket does not inherit it from
// the listener.
io::Result<Socket> Socket::accept(void* addr, u32* len) const {
  io::Result<int> fd = cvt_r([&] {
    socklen_t l = *len;
    int r = ::accept4(as_raw_fd(), static_cast<sockaddr*>(addr), &l, SOCK_CLOEXEC);
    *len = l;
    return r;
  });
  VELA_IO_TRY(fd);
  return Ok(Socket::from_raw_fd(*fd));
}

io::Result<Socket> Socket::duplicate() const {
  io::Result<FileDesc> fd = fd_.duplicate();
  VELA_IO_TRY(fd);
  return Ok(Socket(static_cast<FileDesc&&>(*fd)));
}

// A count of 0 means that a stream's peer has finished sending, that an empty datagram arrived, or
// that `buf` was empty.
io::Result<usize> Socket::recv_with_flags(MutSlice<u8> buf, i32 flags) const {
  return as_count(::recv(as_raw_fd(), buf.data(), capped(buf.len()), flags));
}

io::Result<usize> Socket::peek(MutSlice<u8> buf) const {
  // The bytes stay queued, so the next receive returns them again.
  return recv_with_flags(buf, MSG_PEEK);
}

io::Result<Unit> Socket::read_buf(core::io::BorrowedCursor cursor) const {
  io::Result<usize> n =
      as_count(::recv(as_raw_fd(), cursor.as_mut(), capped(cursor.capacity()), 0));
  VELA_IO_TRY(n);
  // Advances by just the bytes recv wrote; on an error the cursor has not moved.
  cursor.advance(*n);
  return Ok();
}

io::Result<usize> Socket::recv_from_raw(MutSlice<u8> buf, bool peek, void* addr, u32* len) const {
  socklen_t l = *len;
  ssize_t n = ::recvfrom(as_raw_fd(), buf.data(), capped(buf.len()), peek ? MSG_PEEK : 0,
                         static_cast<sockaddr*>(addr), &l);
  *len = l;
  return as_count(n);
}

io::Result<RecvFrom> Socket::recv_from_flags(MutSlice<u8> buf, bool peek) const {
  SockaddrStorage storage;
  ::std::memset(&storage, 0, sizeof storage);
  // Room on entry, actual size afterwards: an IPv4 sender turns it into 16.
  u32 len = sizeof storage;
  io::Result<usize> n = recv_from_raw(buf, peek, &storage, &len);
  VELA_IO_TRY(n);
  io::Result<SocketAddr> from = socket_addr_from_c(storage, len);
  VELA_IO_TRY(from);
  return Ok(RecvFrom{*n, *from});
}

io::Result<usize> Socket::write(Slice<u8> buf) const {
  // Without MSG_NOSIGNAL, sending on a broken stream raises SIGPIPE, which by default ends the
  // process; with it the caller gets EPIPE.
  return as_count(::send(as_raw_fd(), buf.data(), capped(buf.len()), MSG_NOSIGNAL));
}

// Goes through sendmsg because writev has no flags argument for MSG_NOSIGNAL. The cast needs
// IoSlice to share iovec's layout, and dropping const is harmless as sendmsg only reads the
// buffers.
io::Result<usize> Socket::write_vectored(Slice<io::IoSlice> bufs) const {
  msghdr msg;
  ::std::memset(&msg, 0, sizeof msg);
  msg.msg_iov = const_cast<iovec*>(reinterpret_cast<const iovec*>(bufs.data()));
  // The kernel refuses an overlong vector outright, so slices past MAX_IOV are left out and show
  // up as a short count.
  msg.msg_iovlen = bufs.len() < fd::unix::MAX_IOV ? bufs.len() : fd::unix::MAX_IOV;
  return as_count(::sendmsg(as_raw_fd(), &msg, MSG_NOSIGNAL));
}

io::Result<usize> Socket::send_to(Slice<u8> buf, const SocketAddr& addr) const {
  SocketAddrCRepr c = socket_addr_to_c(addr);
  return send_to_raw(buf, c.as_ptr(), c.len);
}

io::Result<usize> Socket::send_to_raw(Slice<u8> buf, const void* addr, u32 len) const {
  return as_count(
      ::sendto(as_raw_fd(), buf.data(), capped(buf.len()), MSG_NOSIGNAL, as_sockaddr(addr), len));
}

io::Result<usize> Socket::send_msg(Slice<io::IoSlice> bufs, const void* name, u32 name_len,
                                   Slice<u8> control) const {
  msghdr msg;
  ::std::memset(&msg, 0, sizeof msg);
  msg.msg_name = const_cast<void*>(name);
  // A null `name` sends to the connected peer, and `name_len` is then ignored.
  msg.msg_namelen = name == nullptr ? 0 : name_len;
  msg.msg_iov = const_cast<iovec*>(reinterpret_cast<const iovec*>(bufs.data()));
  msg.msg_iovlen = bufs.len() < fd::unix::MAX_IOV ? bufs.len() : fd::unix::MAX_IOV;
  // Empty control data leaves pointer and length at zero, whatever pointer the slice carries.
  if (!control.is_empty()) {
    msg.msg_control = const_cast<u8*>(control.data());
    msg.msg_controllen = control.len();
  }
  return as_count(::sendmsg(as_raw_fd(), &msg, MSG_NOSIGNAL));
}

io::Result<RecvMsg> Socket::recv_msg(MutSlice<io::IoSliceMut> bufs, void* name, u32* name_len,
                                     MutSlice<u8> control) const {
  msghdr msg;
  ::std::memset(&msg, 0, sizeof msg);
  if (name != nullptr) {
    msg.msg_name = name;
    msg.msg_namelen = *name_len;
  }
  msg.msg_iov = reinterpret_cast<iovec*>(bufs.data());
  msg.msg_iovlen = bufs.len() < fd::unix::MAX_IOV ? bufs.len() : fd::unix::MAX_IOV;
  if (!control.is_empty()) {
    msg.msg_control = control.data();
    msg.msg_controllen = control.len();
  }
  // Descriptors that arrive in the control data are made close-on-exec as they are installed.
  io::Result<usize> n = as_count(::recvmsg(as_raw_fd(), &msg, MSG_CMSG_CLOEXEC));
  VELA_IO_TRY(n);
  // Unlike recv_from_raw, this updates the length only after a successful receive.
  if (name != nullptr) *name_len = msg.msg_namelen;
  // msg_controllen now holds the bytes of control data received, not the room offered. MSG_CTRUNC
  // means control data did not fit, MSG_TRUNC that a datagram was longer than the buffers and its
  // tail is gone.
  return Ok(RecvMsg{*n, control.is_empty() ? 0 : msg.msg_controllen,
                    (msg.msg_flags & MSG_CTRUNC) != 0, (msg.msg_flags & MSG_TRUNC) != 0});
}

io::Result<Unit> Socket::shutdown(Shutdown how) const {
  // Acts on the connection, not the descriptor: duplicates are affected as well, and the
  // descriptor still has to be closed.
  return cvt_unit(::shutdown(as_raw_fd(), static_cast<int>(how)));
}

io::Result<Unit> Socket::socket_addr_raw(void* addr, u32* len) const {
  socklen_t l = *len;
  int r = ::getsockname(as_raw_fd(), static_cast<sockaddr*>(addr), &l);
  *len = l;
  return cvt_unit(r);
}

io::Result<Unit> Socket::peer_addr_raw(void* addr, u32* len) const {
  socklen_t l = *len;
  int r = ::getpeername(as_raw_fd(), static_cast<sockaddr*>(addr), &l);
  *len = l;
  return cvt_unit(r);
}

// After a bind to port 0 this returns the port the kernel chose.
io::Result<SocketAddr> Socket::socket_addr() const {
  SockaddrStorage storage;
  ::std::memset(&storage, 0, sizeof storage);
  u32 len = sizeof storage;
  io::Result<Unit> r = socket_addr_raw(&storage, &len);
  VELA_IO_TRY(r);
  return socket_addr_from_c(storage, len);
}

// A socket without a peer fails in getpeername with ENOTCONN, before the cleared storage is looked
// at.
io::Result<SocketAddr> Socket::peer_addr() const {
  SockaddrStorage storage;
  ::std::memset(&storage, 0, sizeof storage);
  u32 len = sizeof storage;
  io::Result<Unit> r = peer_addr_raw(&storage, &len);
  VELA_IO_TRY(r);
  return socket_addr_from_c(storage, len);
}

}  // namespace vela::std::sys::net::connection::socket
