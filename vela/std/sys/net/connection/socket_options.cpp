// The socket options: one setsockopt or getsockopt call each, with a 32-bit integer unless
// the option takes a record (timeval, linger, ip_mreq, ipv6_mreq).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>

#include "vela/std/sys/net/connection/socket.h"
#include "vela/std/sys/pal/unix/cvt.h"

namespace vela::std::sys::net::connection::socket {
namespace {

using pal::unix::cvt_unit;

// The option length is sizeof T, so the argument's type decides how many bytes the kernel is
// given: an integer option must arrive here as a four-byte int, not as a bool.
template <class T>
io::Result<Unit> setsockopt_(const Socket& s, int level, int name, const T& value) {
  return cvt_unit(::setsockopt(s.as_raw_fd(), level, name, &value, sizeof value));
}

template <class T>
io::Result<T> getsockopt_(const Socket& s, int level, int name) {
  // Zeroed before the call, so bytes the kernel does not fill read as 0. `len` goes in as the room
  // available; the length that comes back is not passed on to the caller.
  T value;
  ::std::memset(&value, 0, sizeof value);
  socklen_t len = sizeof value;
  io::Result<Unit> r = cvt_unit(::getsockopt(s.as_raw_fd(), level, name, &value, &len));
  VELA_IO_TRY(r);
  return Ok(value);
}

// Widens the bool to an int first, because setsockopt_ would otherwise send a single byte.
io::Result<Unit> set_flag(const Socket& s, int level, int name, bool on) {
  return setsockopt_(s, level, name, static_cast<int>(on ? 1 : 0));
}

io::Result<bool> flag(const Socket& s, int level, int name) {
  io::Result<int> v = getsockopt_<int>(s, level, name);
  VELA_IO_TRY(v);
  // Any non-zero value counts as on, not just the 1 that set_flag stores.
  return Ok(*v != 0);
}

io::Result<u32> unsigned_option(const Socket& s, int level, int name) {
  io::Result<int> v = getsockopt_<int>(s, level, name);
  VELA_IO_TRY(v);
  // Undoes the cast to int made by the u32 setters: the bits are kept, so a stored -1 would read
  // as 4294967295.
  return Ok(static_cast<u32>(*v));
}

int timeout_option(TimeoutKind kind) {
  return kind == TimeoutKind::Read ? SO_RCVTIMEO : SO_SNDTIMEO;
}

ip_mreq mreq_v4(Ipv4Addr group, Ipv4Addr interface) {
  ip_mreq m;
  Array<u8, 4> g = group.octets();
  Array<u8, 4> i = interface.octets();
  ::std::memcpy(&m.imr_multiaddr, g.data(), 4);
  ::std::memcpy(&m.imr_interface, i.data(), 4);
  return m;
}

ipv6_mreq mreq_v6(Ipv6Addr group, u32 interface) {
  ipv6_mreq m;
  Array<u8, 16> g = group.octets();
  ::std::memcpy(&m.ipv6mr_multiaddr, g.data(), 16);
  // Unlike the group's octets, the interface index is a plain integer in host order. 16 + 4 bytes
  // fill the 20-byte record with no padding.
  m.ipv6mr_interface = interface;
  return m;
}

// setsockopt_ sends sizeof each record, so a platform with another layout must stop at compile
// time rather than pass a wrong length.
static_assert(sizeof(timeval) == 16 && sizeof(linger) == 8);
static_assert(sizeof(ip_mreq) == 8 && sizeof(ipv6_mreq) == 20);

}  // namespace

io::Result<Timeval> timeval_of(Option<Duration> timeout) {
  if (timeout.is_none()) return Ok(Timeval{0, 0});
  Duration d = *timeout;
  if (d.is_zero())
    return Err(VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "cannot set a 0 duration timeout"));
  // The seconds are unsigned, and a count above INT64_MAX would turn negative in the cast, so the
  // cap is applied before it. The fraction is kept: the longest duration becomes {INT64_MAX,
  // 999999}.
  constexpr u64 max_secs = static_cast<u64>(INT64_MAX);
  Timeval tv{static_cast<i64>(d.as_secs() > max_secs ? max_secs : d.as_secs()),
             static_cast<i64>(d.subsec_micros())};
  // A duration below one microsecond would become {0, 0}, which means no timeout at all.
  if (tv.sec == 0 && tv.usec == 0) tv.usec = 1;
  return Ok(tv);
}

Option<Duration> duration_of(Timeval tv) {
  if (tv.sec == 0 && tv.usec == 0) return None;
  // The product fits in 32 bits while usec is below one million: 999999 * 1000 = 999999000
  // nanoseconds. Digits below a microsecond were dropped by timeval_of and do not come back.
  return Duration::new_(static_cast<u64>(tv.sec), static_cast<u32>(tv.usec) * 1000);
}

io::Result<Unit> Socket::set_timeout(Option<Duration> timeout, TimeoutKind kind) const {
  // The conversion comes before the system call, so a refused zero duration leaves the socket's
  // current timeout as it was.
  io::Result<Timeval> tv = timeval_of(timeout);
  VELA_IO_TRY(tv);
  timeval c{static_cast<time_t>(tv->sec), static_cast<suseconds_t>(tv->usec)};
  return setsockopt_(*this, SOL_SOCKET, timeout_option(kind), c);
}

io::Result<Option<Duration>> Socket::timeout(TimeoutKind kind) const {
  io::Result<timeval> tv = getsockopt_<timeval>(*this, SOL_SOCKET, timeout_option(kind));
  VELA_IO_TRY(tv);
  return Ok(duration_of(Timeval{tv->tv_sec, tv->tv_usec}));
}

io::Result<Unit> Socket::set_linger(Option<Duration> d) const {
  ::linger l{0, 0};
  // With no duration the record stays {0, 0}, which is off. A duration of zero is different: it
  // gives {1, 0}, and on Linux closing a TCP socket in that state resets the connection and
  // discards unsent data.
  if (d.is_some()) {
    l.l_onoff = 1;
    // The fraction is dropped, not rounded: 3.7 s is stored as 3, and 0.5 s as 0 with lingering
    // still on.
    l.l_linger = static_cast<int>(static_cast<u32>(d->as_secs()));
  }
  return setsockopt_(*this, SOL_SOCKET, SO_LINGER, l);
}

io::Result<Option<Duration>> Socket::linger() const {
  io::Result<::linger> l = getsockopt_<::linger>(*this, SOL_SOCKET, SO_LINGER);
  VELA_IO_TRY(l);
  // Only l_onoff decides between none and a duration, so lingering that is on with 0 seconds is
  // reported as a zero duration, not as none.
  if (l->l_onoff == 0) return Ok(Option<Duration>());
  return Ok(Option<Duration>(Duration::from_secs(static_cast<u64>(l->l_linger))));
}

io::Result<Unit> Socket::set_nodelay(bool nodelay) const {
  return set_flag(*this, IPPROTO_TCP, TCP_NODELAY, nodelay);
}
io::Result<bool> Socket::nodelay() const {
  return flag(*this, IPPROTO_TCP, TCP_NODELAY);
}
// On Linux this is not a lasting setting: the kernel may leave or re-enter quick-acknowledge mode
// by itself, so quickack() can differ from the last value set.
io::Result<Unit> Socket::set_quickack(bool quickack) const {
  return set_flag(*this, IPPROTO_TCP, TCP_QUICKACK, quickack);
}
io::Result<bool> Socket::quickack() const {
  return flag(*this, IPPROTO_TCP, TCP_QUICKACK);
}
io::Result<Unit> Socket::set_deferaccept(u32 secs) const {
  return setsockopt_(*this, IPPROTO_TCP, TCP_DEFER_ACCEPT, static_cast<int>(secs));
}
// Linux keeps this option as a number of handshake retransmissions, so the seconds read back can
// differ from those set.
io::Result<u32> Socket::deferaccept() const {
  return unsigned_option(*this, IPPROTO_TCP, TCP_DEFER_ACCEPT);
}

// The range is left to the kernel: Linux accepts 1 to 255 and answers 0 or 256 with EINVAL.
io::Result<Unit> Socket::set_ttl(u32 ttl) const {
  return setsockopt_(*this, IPPROTO_IP, IP_TTL, static_cast<int>(ttl));
}
io::Result<u32> Socket::ttl() const {
  return unsigned_option(*this, IPPROTO_IP, IP_TTL);
}
// Must be called before bind; Linux refuses the change with EINVAL once the socket has a port.
io::Result<Unit> Socket::set_only_v6(bool only_v6) const {
  return set_flag(*this, IPPROTO_IPV6, IPV6_V6ONLY, only_v6);
}
io::Result<bool> Socket::only_v6() const {
  return flag(*this, IPPROTO_IPV6, IPV6_V6ONLY);
}

io::Result<Unit> Socket::set_broadcast(bool broadcast) const {
  return set_flag(*this, SOL_SOCKET, SO_BROADCAST, broadcast);
}
io::Result<bool> Socket::broadcast() const {
  return flag(*this, SOL_SOCKET, SO_BROADCAST);
}
io::Result<Unit> Socket::set_multicast_loop_v4(bool on) const {
  return set_flag(*this, IPPROTO_IP, IP_MULTICAST_LOOP, on);
}
io::Result<bool> Socket::multicast_loop_v4() const {
  return flag(*this, IPPROTO_IP, IP_MULTICAST_LOOP);
}
// Zero is valid here, unlike for set_ttl: it keeps the datagrams on the local host.
io::Result<Unit> Socket::set_multicast_ttl_v4(u32 ttl) const {
  return setsockopt_(*this, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<int>(ttl));
}
io::Result<u32> Socket::multicast_ttl_v4() const {
  return unsigned_option(*this, IPPROTO_IP, IP_MULTICAST_TTL);
}
io::Result<Unit> Socket::set_multicast_loop_v6(bool on) const {
  return set_flag(*this, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, on);
}
io::Result<bool> Socket::multicast_loop_v6() const {
  return flag(*this, IPPROTO_IPV6, IPV6_MULTICAST_LOOP);
}
io::Result<Unit> Socket::join_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const {
  return setsockopt_(*this, IPPROTO_IP, IP_ADD_MEMBERSHIP, mreq_v4(group, interface));
}
io::Result<Unit> Socket::leave_multicast_v4(Ipv4Addr group, Ipv4Addr interface) const {
  return setsockopt_(*this, IPPROTO_IP, IP_DROP_MEMBERSHIP, mreq_v4(group, interface));
}
// An interface index of 0 lets the kernel choose.
io::Result<Unit> Socket::join_multicast_v6(Ipv6Addr group, u32 interface) const {
  return setsockopt_(*this, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, mreq_v6(group, interface));
}
io::Result<Unit> Socket::leave_multicast_v6(Ipv6Addr group, u32 interface) const {
  return setsockopt_(*this, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, mreq_v6(group, interface));
}

// Affects a later bind, so it has to be set before the address is bound.
io::Result<Unit> Socket::set_reuse_addr(bool on) const {
  return set_flag(*this, SOL_SOCKET, SO_REUSEADDR, on);
}

io::Result<Unit> Socket::set_passcred(bool passcred) const {
  return set_flag(*this, SOL_SOCKET, SO_PASSCRED, passcred);
}
io::Result<bool> Socket::passcred() const {
  return flag(*this, SOL_SOCKET, SO_PASSCRED);
}
// Linux requires a network administration capability for this and answers EPERM without one.
io::Result<Unit> Socket::set_mark(u32 mark) const {
  return setsockopt_(*this, SOL_SOCKET, SO_MARK, static_cast<int>(mark));
}

io::Result<UcredRecord> Socket::peer_cred() const {
  ucred cred{1, 1, 1};
  socklen_t len = sizeof cred;
  // Calls getsockopt directly because the returned length has to be checked and getsockopt_ does
  // not hand it out. For a connected Unix stream socket, the kernel reports the credentials
  // recorded when the connection was made, not the peer's current ones.
  int r = ::getsockopt(as_raw_fd(), SOL_SOCKET, SO_PEERCRED, &cred, &len);
  if (r != 0 || len != sizeof cred) return Err(io::Error::last_os_error());
  return Ok(UcredRecord{cred.pid, cred.uid, cred.gid});
}

// Two errors must be kept apart: the outer result fails when getsockopt itself fails, while an
// error pending on the socket arrives as a successful result holding that error.
io::Result<Option<io::Error>> Socket::take_error() const {
  io::Result<int> code = getsockopt_<int>(*this, SOL_SOCKET, SO_ERROR);
  VELA_IO_TRY(code);
  if (*code == 0) return Ok(Option<io::Error>());
  return Ok(Option<io::Error>(io::Error::from_raw_os_error(*code)));
}

}  // namespace vela::std::sys::net::connection::socket
