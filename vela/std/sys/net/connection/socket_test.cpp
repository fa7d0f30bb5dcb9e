// The socket layer beneath TcpStream, TcpListener and UdpSocket: the kernel address records
// byte for byte and their length assertions, and the timeout and linger encodings as the
// kernel stores them.
#include "vela/std/sys/net/connection/socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/core/net/ip_addr.h"

namespace {

namespace io = vela::std::io;
using vela::Option;
using vela::core::net::Ipv4Addr;
using vela::core::net::Ipv6Addr;
using vela::core::net::SocketAddr;
using vela::core::net::SocketAddrV4;
using vela::core::net::SocketAddrV6;
using vela::core::time::Duration;
using vela::std::sys::net::Family;
using vela::std::sys::net::Socket;
using vela::std::sys::net::SockType;
using vela::std::sys::net::TimeoutKind;
using vela::std::sys::net::connection::socket::duration_of;
using vela::std::sys::net::connection::socket::SockaddrStorage;
using vela::std::sys::net::connection::socket::socket_addr_from_c;
using vela::std::sys::net::connection::socket::socket_addr_to_c;
using vela::std::sys::net::connection::socket::timeval_of;
using vela::test::io::display;
using vela::test::io::panic_message;

// Places a record at the start of a zeroed 128-byte storage, so `len` must not exceed 128. The
// storage does not remember the length; each test passes its own to socket_addr_from_c.
SockaddrStorage storage_of(const void* record, size_t len) {
  SockaddrStorage s{};
  std::memcpy(s.bytes, record, len);
  return s;
}

TEST(SocketAddrC, RecordsHaveTheKernelLayoutAndConvertBack) {
  // Port 0x1F90 (8080) has two different bytes, so a port left in little-endian order would show
  // as 90 1F and fail the comparison.
  SocketAddr v4 = SocketAddrV4(Ipv4Addr(192, 0, 2, 1), 0x1F90);
  auto c4 = socket_addr_to_c(v4);
  ASSERT_EQ(c4.len, 16u);
  // Only eight values are listed; the other eight are zero by initialisation, so the comparison
  // also checks the record's padding. The family's low byte comes first, as on a little-endian
  // machine.
  const unsigned char want4[16] = {AF_INET, 0, 0x1F, 0x90, 192, 0, 2, 1};  // port big-endian
  EXPECT_EQ(std::memcmp(c4.bytes, want4, 16), 0);

  // A swapped flow value would read 0x78563412, and the scope id 7 would become 0x07000000, so
  // neither swap could pass unnoticed.
  SocketAddr v6 = SocketAddrV6(Ipv6Addr(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1), 443, 0x12345678, 7);
  auto c6 = socket_addr_to_c(v6);
  ASSERT_EQ(c6.len, 28u);
  // Reading the bytes through the system's own sockaddr_in6 checks each field's offset against the
  // C library rather than against a copy of the layout.
  sockaddr_in6 in6;
  std::memcpy(&in6, c6.bytes, sizeof in6);
  EXPECT_EQ(in6.sin6_family, AF_INET6);
  EXPECT_EQ(in6.sin6_port, htons(443));
  // The flow information and scope id travel as they are, not byte-swapped.
  EXPECT_EQ(in6.sin6_flowinfo, 0x12345678u);
  EXPECT_EQ(in6.sin6_scope_id, 7u);
  EXPECT_EQ(in6.sin6_addr.s6_addr[0], 0x20);
  EXPECT_EQ(in6.sin6_addr.s6_addr[15], 1);

  for (const SocketAddr& a : {v4, v6}) {
    auto c = socket_addr_to_c(a);
    // The exact lengths, 16 and 28, are also the smallest that socket_addr_from_c accepts.
    auto back = socket_addr_from_c(storage_of(c.bytes, c.len), c.len);
    ASSERT_TRUE(back.is_ok());
    EXPECT_TRUE(*back == a) << display(*back);
  }
}

TEST(SocketAddrC, ShortRecordsPanicAndOtherFamiliesAreInvalidInput) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  // The storage holds a complete record; only the stated length, one byte below 16, causes the
  // panic.
  EXPECT_EQ(panic_message([&] { (void)socket_addr_from_c(storage_of(&in, sizeof in), 15); }),
            "assertion failed: len >= size_of::<c::sockaddr_in>()");
  EXPECT_EQ(panic_message([&] { (void)socket_addr_from_c(storage_of(&in6, sizeof in6), 27); }),
            "assertion failed: len >= size_of::<c::sockaddr_in6>()");
  sa_family_t unix_family = AF_UNIX;
  // 110 is the full size of a sockaddr_un, long enough for either length check, so the family
  // alone is what gets refused.
  auto r = socket_addr_from_c(storage_of(&unix_family, sizeof unix_family), 110);
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(r.error()), "invalid argument");
}

TEST(SocketTimeouts, EncodeToMicrosecondsAndNeverBecomeNoTimeout) {
  // `sec` and `usec` are the expected encoding of `set`; `read_back` is what decoding gives, which
  // differs from `set` in each row because digits below a microsecond are lost.
  struct Case {
    Duration set;
    long sec, usec;
    Duration read_back;
  };
  // In the third row 345678999 ns becomes 345678 µs and returns as 345678000 ns. In the last, the
  // largest u64 count of seconds is capped at INT64_MAX while its fraction survives.
  const Case cases[] = {
      {Duration::from_nanos(500), 0, 1, Duration::from_micros(1)},  // below 1 µs: 1 µs
      {Duration::from_nanos(1), 0, 1, Duration::from_micros(1)},
      {Duration::new_(2, 345678999), 2, 345678, Duration::new_(2, 345678000)},
      {Duration::new_(~vela::u64{0}, 999999999), INT64_MAX, 999999,
       Duration::new_(INT64_MAX, 999999000)},
  };
  for (const Case& c : cases) {
    auto tv = timeval_of(c.set);
    ASSERT_TRUE(tv.is_ok());
    EXPECT_EQ(tv->sec, c.sec);
    EXPECT_EQ(tv->usec, c.usec);
    Option<Duration> back = duration_of(*tv);
    ASSERT_TRUE(back.is_some());
    EXPECT_TRUE(*back == c.read_back);
  }
  // No timeout and a zero timeout are opposite cases: the first encodes as {0, 0} and decodes to
  // none, the second is refused, since it would have the same encoding.
  auto none = timeval_of(vela::None);
  ASSERT_TRUE(none.is_ok());
  EXPECT_EQ(none->sec, 0);
  EXPECT_EQ(none->usec, 0);
  EXPECT_TRUE(duration_of(*none).is_none());
  auto zero = timeval_of(Duration());
  ASSERT_TRUE(zero.is_err());
  EXPECT_EQ(zero.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(zero.error()), "cannot set a 0 duration timeout");
}

// Asks the kernel directly instead of through Socket::timeout, so a mistake shared by the setter
// and getter cannot hide. The -1 values keep a failed call from looking like a cleared timeout.
timeval stored_timeval(const Socket& s, int option) {
  timeval tv{-1, -1};
  socklen_t len = sizeof tv;
  getsockopt(s.as_raw_fd(), SOL_SOCKET, option, &tv, &len);
  return tv;
}

TEST(SocketTimeouts, TheKernelKeepsEveryTimeoutSetAndNoneClearsIt) {
  // A fresh socket is enough: these options can be set and read without binding or connecting.
  auto s = Socket::new_raw(Family::Inet, SockType::Stream);
  ASSERT_TRUE(s.is_ok());
  // The kernel rounds a timeout up to its clock tick, so 500 ns comes back as one tick (a
  // few milliseconds), never as no timeout.
  ASSERT_TRUE(s->set_timeout(Duration::from_nanos(500), TimeoutKind::Read).is_ok());
  timeval tiny = stored_timeval(*s, SO_RCVTIMEO);
  // Checks only for a non-zero value, because the length of a tick depends on how the kernel was
  // built.
  EXPECT_TRUE(tiny.tv_sec != 0 || tiny.tv_usec != 0);
  auto back = s->timeout(TimeoutKind::Read);
  ASSERT_TRUE(back.is_ok() && back->is_some());
  EXPECT_TRUE(**back >= Duration::from_micros(1));
  // Whole seconds are a whole number of ticks at every tick rate.
  ASSERT_TRUE(s->set_timeout(Duration::from_secs(3), TimeoutKind::Write).is_ok());
  // The write timeout is used from here on, so the read timeout still holds the tiny value that
  // the last check compares against.
  EXPECT_EQ(stored_timeval(*s, SO_SNDTIMEO).tv_sec, 3);
  ASSERT_TRUE(s->set_timeout(vela::None, TimeoutKind::Write).is_ok());
  timeval none = stored_timeval(*s, SO_SNDTIMEO);
  EXPECT_EQ(none.tv_sec, 0);
  EXPECT_EQ(none.tv_usec, 0);
  back = s->timeout(TimeoutKind::Write);
  ASSERT_TRUE(back.is_ok());
  EXPECT_TRUE(back->is_none());
  // A refused zero leaves the earlier value in place.
  ASSERT_TRUE(s->set_timeout(Duration(), TimeoutKind::Read).is_err());
  EXPECT_EQ(stored_timeval(*s, SO_RCVTIMEO).tv_usec, tiny.tv_usec);
}

TEST(SocketLinger, WholeSecondsOrOff) {
  auto s = Socket::new_raw(Family::Inet, SockType::Stream);
  ASSERT_TRUE(s.is_ok());
  // 3700 ms tells truncation from rounding: dropping the fraction gives 3, rounding would give 4.
  ASSERT_TRUE(s->set_linger(Duration::from_millis(3700)).is_ok());
  linger l{};
  socklen_t len = sizeof l;
  getsockopt(s->as_raw_fd(), SOL_SOCKET, SO_LINGER, &l, &len);
  EXPECT_EQ(l.l_onoff, 1);
  EXPECT_EQ(l.l_linger, 3);
  auto back = s->linger();
  ASSERT_TRUE(back.is_ok() && back->is_some());
  EXPECT_EQ(**back, Duration::from_secs(3));
  ASSERT_TRUE(s->set_linger(vela::None).is_ok());
  // linger() looks at l_onoff alone, so it must report none whatever number of seconds the kernel
  // still holds from the earlier call.
  back = s->linger();
  ASSERT_TRUE(back.is_ok());
  EXPECT_TRUE(back->is_none());
}

}  // namespace
