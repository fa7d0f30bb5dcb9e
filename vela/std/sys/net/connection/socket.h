// Socket: one owned socket descriptor and the socket system calls made on it.
//
// Every socket the library makes is close-on-exec from birth: socket and socketpair take
// SOCK_CLOEXEC, accept is accept4 with SOCK_CLOEXEC, duplicates are F_DUPFD_CLOEXEC and
// received descriptors arrive through recvmsg with MSG_CMSG_CLOEXEC, so a program spawned by
// another thread at the same moment never inherits one.
//
// Each operation is one C library call, reported through errno and the errno table: the
// single-call operations report EINTR (Interrupted) to their caller, except where a retry is
// always safe and is part of the operation (connect, accept), which the comment says. Every
// send passes MSG_NOSIGNAL, so a write to a peer that has gone away fails with EPIPE
// (BrokenPipe) instead of raising SIGPIPE, whatever the program did with that signal. Reads
// and writes block until the socket is ready unless it is non-blocking (set_nonblocking),
// when EAGAIN arrives as WouldBlock. A socket may be used from several threads at once: it
// holds nothing but the descriptor.
//
// Addresses cross to the kernel as sockaddr_in (16 bytes) or sockaddr_in6 (28 bytes): the
// port in network order, the IPv6 flow information and scope id as they are.
#pragma once

#include "vela/core/io/borrowed_buf.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::net::connection::socket {

using core::net::Ipv4Addr;
using core::net::Ipv6Addr;
using core::net::SocketAddr;
using core::time::Duration;
using fd::unix::FileDesc;
using os::fd::RawFd;

// Address families and socket types, with Linux's numbers.
enum class Family : i32 { Unix = 1, Inet = 2, Inet6 = 10 };
enum class SockType : i32 { Stream = 1, Datagram = 2 };

// Which directions shutdown closes: SHUT_RD, SHUT_WR, SHUT_RDWR.
enum class Shutdown : u8 { Read = 0, Write = 1, Both = 2 };

// The two socket timeouts: SO_RCVTIMEO and SO_SNDTIMEO.
enum class TimeoutKind : u8 { Read, Write };

// The C library's sockaddr_storage: room for any address the kernel returns.
struct alignas(8) SockaddrStorage {
  u8 bytes[128];
};

// A socket address in the kernel's form: a sockaddr_in (length 16) or a sockaddr_in6
// (length 28) at the start of `bytes`.
struct SocketAddrCRepr {
  alignas(4) u8 bytes[28];
  u32 len;
  const void* as_ptr() const { return bytes; }
};

// AF_INET: family, port in network order, the four octets, eight zero bytes. AF_INET6:
// family, port in network order, flowinfo and scope_id copied unchanged, the sixteen octets.
SocketAddrCRepr socket_addr_to_c(const SocketAddr& addr);
// The address in the first `len` bytes of `storage`. An AF_INET record shorter than 16 bytes
// or an AF_INET6 record shorter than 28 bytes is a fault of the caller or kernel and panics
// ("assertion failed: len >= size_of::<c::sockaddr_in>()", "... sockaddr_in6 ..."); another
// family is InvalidInput "invalid argument".
[[nodiscard]] io::Result<SocketAddr> socket_addr_from_c(const SockaddrStorage& storage, usize len);

// The C library's sockaddr_un: the family (AF_UNIX) and 108 bytes of path, 110 in all.
struct SockaddrUn {
  u16 sun_family;
  u8 sun_path[108];
};
// Where the path starts in a sockaddr_un, and so the length of an unnamed address.
inline constexpr u32 SUN_PATH_OFFSET = 2;

// The peer credentials SO_PEERCRED reports (the C library's ucred, 12 bytes).
struct UcredRecord {
  i32 pid;
  u32 uid;
  u32 gid;
};

// The control-message values of descriptor and credential passing: the level SOL_SOCKET and
// the types SCM_RIGHTS and SCM_CREDENTIALS, and the size of a control-message header.
inline constexpr i32 CMSG_LEVEL_SOCKET = 1;
inline constexpr i32 CMSG_TYPE_RIGHTS = 1;
inline constexpr i32 CMSG_TYPE_CREDENTIALS = 2;
inline constexpr usize CMSG_HEADER_SIZE = 16;

// What recvmsg reports besides the data: the length of the control data it stored, and
// whether the control data (MSG_CTRUNC) or the datagram (MSG_TRUNC) did not fit.
struct RecvMsg {
  usize len;
  usize control_len;
  bool control_truncated;
  bool data_truncated;
};

// A socket timeout as the kernel's timeval holds it.
struct Timeval {
  i64 sec;
  i64 usec;
};
// The timeval for a timeout: {0, 0} for none (no timeout); InvalidInput "cannot set a 0
// duration timeout" for a zero duration; otherwise the seconds (capped at the largest signed
// value) and the whole microseconds, at least one microsecond in all. The kernel then rounds
// the value up to its own clock tick.
[[nodiscard]] io::Result<Timeval> timeval_of(Option<Duration> timeout);
// The timeout a stored timeval means: none for {0, 0}.
[[nodiscard]] Option<Duration> duration_of(Timeval tv);

// What a receive with the sender's address returns.
struct RecvFrom {
  usize len;
  SocketAddr addr;
};

class Socket {
 public:
  explicit Socket(FileDesc fd) : fd_(static_cast<FileDesc&&>(fd)) {}
  explicit Socket(os::fd::OwnedFd fd) : fd_(static_cast<os::fd::OwnedFd&&>(fd)) {}
  static Socket from_raw_fd(RawFd fd) { return Socket(FileDesc::from_raw_fd(fd)); }

  // socket(family, type | SOCK_CLOEXEC, 0). Errors: EMFILE, ENFILE, EAFNOSUPPORT. Never blocks.
  static io::Result<Socket> new_raw(Family family, SockType type);
  // A socket of the address's family.
  static io::Result<Socket> new_(const SocketAddr& addr, SockType type);
  // socketpair(family, type | SOCK_CLOEXEC, 0): two connected sockets.
  struct Pair;
  static io::Result<Pair> new_pair(Family family, SockType type);

  // connect(2), repeated while it fails with EINTR. EISCONN after an interrupted attempt
  // means the connection completed meanwhile and counts as success. Blocks until the
  // handshake ends (or fails: ECONNREFUSED, ETIMEDOUT, ENETUNREACH ...).
  io::Result<Unit> connect(const SocketAddr& addr) const;
  io::Result<Unit> connect_raw(const void* addr, u32 len) const;
  // A connect that gives up after `timeout`: non-blocking connect, then poll for
  // writability, retried on EINTR, with the poll interval recomputed from what is left. A
  // refused connection is the error that SO_ERROR holds (ECONNREFUSED); running out of time
  // is TimedOut "connection timed out"; a zero timeout is InvalidInput "cannot set a 0
  // duration timeout" unless the connect succeeded at once.
  io::Result<Unit> connect_timeout(const SocketAddr& addr, Duration timeout) const;

  // bind(2) and listen(2). Never block.
  io::Result<Unit> bind(const SocketAddr& addr) const;
  io::Result<Unit> bind_raw(const void* addr, u32 len) const;
  io::Result<Unit> listen(i32 backlog) const;
  // accept4(fd, addr, len, SOCK_CLOEXEC), repeated while it fails with EINTR; `*len` holds
  // the size of `addr` on entry and the peer address's length on return. Blocks until a
  // connection arrives.
  io::Result<Socket> accept(void* addr, u32* len) const;

  // A close-on-exec duplicate numbered 3 or higher (fcntl F_DUPFD_CLOEXEC).
  io::Result<Socket> duplicate() const;

  // recv(fd, buf, len, 0); 0 is the end of the stream. recv with MSG_PEEK leaves the bytes
  // queued.
  io::Result<usize> read(MutSlice<u8> buf) const { return recv_with_flags(buf, 0); }
  io::Result<usize> peek(MutSlice<u8> buf) const;
  io::Result<Unit> read_buf(core::io::BorrowedCursor cursor) const;
  // readv(2) with at most 1024 slices.
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) const {
    return fd_.read_vectored(bufs);
  }
  // recvfrom(2) with flags 0 or MSG_PEEK; the sender's address is converted back.
  io::Result<RecvFrom> recv_from(MutSlice<u8> buf) const { return recv_from_flags(buf, false); }
  io::Result<RecvFrom> peek_from(MutSlice<u8> buf) const { return recv_from_flags(buf, true); }
  // recvfrom(2) into a caller's address record of `*len` bytes.
  io::Result<usize> recv_from_raw(MutSlice<u8> buf, bool peek, void* addr, u32* len) const;

  // send(fd, buf, len, MSG_NOSIGNAL).
  io::Result<usize> write(Slice<u8> buf) const;
  // sendmsg(2) of at most 1024 slices with MSG_NOSIGNAL: a vectored write, which a closed
  // peer also answers with EPIPE rather than SIGPIPE.
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) const;
  // sendto(fd, buf, len, MSG_NOSIGNAL, addr, len).
  io::Result<usize> send_to(Slice<u8> buf, const SocketAddr& addr) const;
  io::Result<usize> send_to_raw(Slice<u8> buf, const void* addr, u32 len) const;
  // sendmsg(2) with MSG_NOSIGNAL: the slices (at most 1024), the destination `name` of
  // `name_len` bytes (none when null) and the control data (none when empty).
  io::Result<usize> send_msg(Slice<io::IoSlice> bufs, const void* name, u32 name_len,
                             Slice<u8> control) const;
  // recvmsg(2) with MSG_CMSG_CLOEXEC, so that descriptors passed in the control data arrive
  // close-on-exec. `name` (of `*name_len` bytes, updated) receives the sender's address
  // unless it is null; `control` (none when empty) the control data.
  io::Result<RecvMsg> recv_msg(MutSlice<io::IoSliceMut> bufs, void* name, u32* name_len,
                               MutSlice<u8> control) const;

  // shutdown(2).
  io::Result<Unit> shutdown(Shutdown how) const;

  // getsockname(2) and getpeername(2), converted back; the raw forms fill a caller's record.
  io::Result<SocketAddr> socket_addr() const;
  io::Result<SocketAddr> peer_addr() const;
  io::Result<Unit> socket_addr_raw(void* addr, u32* len) const;
  io::Result<Unit> peer_addr_raw(void* addr, u32* len) const;

  // SO_RCVTIMEO / SO_SNDTIMEO as a timeval. None stores {0, 0}, which the kernel reads as no
  // timeout; a zero duration is InvalidInput "cannot set a 0 duration timeout"; a duration
  // below one microsecond is stored as one microsecond, so it never turns into no timeout.
  io::Result<Unit> set_timeout(Option<Duration> timeout, TimeoutKind kind) const;
  io::Result<Option<Duration>> timeout(TimeoutKind kind) const;

  // SO_LINGER: on with the whole seconds of the duration (truncated to 32 bits), or off.
  io::Result<Unit> set_linger(Option<Duration> linger) const;
  io::Result<Option<Duration>> linger() const;

  // TCP_NODELAY, TCP_QUICKACK and TCP_DEFER_ACCEPT (seconds).
  io::Result<Unit> set_nodelay(bool nodelay) const;
  io::Result<bool> nodelay() const;
  io::Result<Unit> set_quickack(bool quickack) const;
  io::Result<bool> quickack() const;
  io::Result<Unit> set_deferaccept(u32 secs) const;
  io::Result<u32> deferaccept() const;

  // IP_TTL and IPV6_V6ONLY.
  io::Result<Unit> set_ttl(u32 ttl) const;
  io::Result<u32> ttl() const;
  io::Result<Unit> set_only_v6(bool only_v6) const;
  io::Result<bool> only_v6() const;

  // SO_BROADCAST and the multicast options of IPv4 and IPv6.
  io::Result<Unit> set_broadcast(bool broadcast) const;
  io::Result<bool> broadcast() const;
  io::Result<Unit> set_multicast_loop_v4(bool on) const;
  io::Result<bool> multicast_loop_v4() const;
  io::Result<Unit> set_multicast_ttl_v4(u32 ttl) const;
  io::Result<u32> multicast_ttl_v4() const;
  io::Result<Unit> set_multicast_loop_v6(bool on) const;
  io::Result<bool> multicast_loop_v6() const;
  // IP_ADD_MEMBERSHIP / IP_DROP_MEMBERSHIP with an ip_mreq (group, interface address).
  io::Result<Unit> join_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const;
  io::Result<Unit> leave_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const;
  // IPV6_ADD_MEMBERSHIP / IPV6_DROP_MEMBERSHIP with an ipv6_mreq (group, interface index).
  io::Result<Unit> join_multicast_v6(Ipv6Addr group, u32 interface) const;
  io::Result<Unit> leave_multicast_v6(Ipv6Addr group, u32 interface) const;

  // SO_REUSEADDR.
  io::Result<Unit> set_reuse_addr(bool on) const;

  // SO_PASSCRED and SO_MARK, for Unix and any socket respectively.
  io::Result<Unit> set_passcred(bool passcred) const;
  io::Result<bool> passcred() const;
  io::Result<Unit> set_mark(u32 mark) const;
  // SO_PEERCRED into a record pre-filled with 1s; a failure, or a length other than 12, is
  // the thread's last OS error.
  io::Result<UcredRecord> peer_cred() const;

  // SO_ERROR: the pending error, cleared by reading it; none when there is none.
  io::Result<Option<io::Error>> take_error() const;
  // ioctl(FIONBIO).
  io::Result<Unit> set_nonblocking(bool nonblocking) const {
    return fd_.set_nonblocking(nonblocking);
  }

  RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return fd_.as_fd(); }
  RawFd into_raw_fd() && { return static_cast<FileDesc&&>(fd_).into_raw_fd(); }
  os::fd::OwnedFd into_inner() && { return static_cast<FileDesc&&>(fd_).into_inner(); }
  const FileDesc& as_inner() const { return fd_; }

 private:
  io::Result<usize> recv_with_flags(MutSlice<u8> buf, i32 flags) const;
  io::Result<RecvFrom> recv_from_flags(MutSlice<u8> buf, bool peek) const;
  // One connect call without retry; the raw return value's error, if any.
  io::Result<Unit> connect_once(const void* addr, u32 len) const;
  // The poll loop of connect_timeout once the connect is in progress.
  io::Result<Unit> wait_connected(Duration timeout) const;

  FileDesc fd_;
};

struct Socket::Pair {
  Socket first;
  Socket second;
};

}  // namespace vela::std::sys::net::connection::socket

namespace vela::std::sys::net {
using connection::socket::Family;
using connection::socket::Shutdown;
using connection::socket::Socket;
using connection::socket::SockType;
using connection::socket::TimeoutKind;
}  // namespace vela::std::sys::net
