// UnixStream: a connected Unix-domain stream socket.
//
//   io::Result<UnixStream> s = UnixStream::connect("/run/app.sock");
//   io::Result<UnixStream::Pair> p = UnixStream::pair();   // two ends, already connected
//
// A stream is an io::Read and an io::Write over recv and send (with MSG_NOSIGNAL, so a
// closed peer is BrokenPipe, never SIGPIPE); the const members let threads share one. Beyond
// bytes it carries descriptors and credentials (send_vectored_with_ancillary), and tells the
// peer's credentials (peer_cred). Every descriptor is close-on-exec from birth. Timeouts
// follow TcpStream's rules.
#pragma once

#include <utility>

#include "vela/core/fmt/formatter.h"
#include "vela/core/io/borrowed_buf.h"
#include "vela/core/option/option.h"
#include "vela/core/time/duration.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/net/shutdown.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/os/unix/net/addr.h"
#include "vela/std/os/unix/net/ancillary.h"
#include "vela/std/os/unix/net/ucred.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::stream {

using core::time::Duration;
using os::fd::RawFd;
using sys::net::Shutdown;
using sys::net::Socket;

class UnixStream final : public io::Read, public io::Write {
 public:
  struct Pair;

  // Connects to the socket at `path`.
  [[nodiscard]] static io::Result<UnixStream> connect(path::Path path);
  // Connects to an address (a path or an abstract name).
  [[nodiscard]] static io::Result<UnixStream> connect_addr(const SocketAddr& addr);
  // Two connected streams (socketpair).
  [[nodiscard]] static io::Result<Pair> pair();

  explicit UnixStream(Socket socket) : socket_(::std::move(socket)) {}
  UnixStream(UnixStream&&) = default;
  UnixStream& operator=(UnixStream&&) = default;
  static UnixStream from_raw_fd(RawFd fd) { return UnixStream(Socket::from_raw_fd(fd)); }

  [[nodiscard]] io::Result<UnixStream> try_clone() const;
  [[nodiscard]] io::Result<SocketAddr> local_addr() const;
  [[nodiscard]] io::Result<SocketAddr> peer_addr() const;
  // The peer's uid, gid and pid (SO_PEERCRED).
  [[nodiscard]] io::Result<UCred> peer_cred() const { return ucred::peer_cred(socket_); }

  io::Result<Unit> set_read_timeout(Option<Duration> t) const {
    return socket_.set_timeout(t, sys::net::TimeoutKind::Read);
  }
  io::Result<Unit> set_write_timeout(Option<Duration> t) const {
    return socket_.set_timeout(t, sys::net::TimeoutKind::Write);
  }
  [[nodiscard]] io::Result<Option<Duration>> read_timeout() const {
    return socket_.timeout(sys::net::TimeoutKind::Read);
  }
  [[nodiscard]] io::Result<Option<Duration>> write_timeout() const {
    return socket_.timeout(sys::net::TimeoutKind::Write);
  }
  io::Result<Unit> set_nonblocking(bool nonblocking) const {
    return socket_.set_nonblocking(nonblocking);
  }
  // Whether credentials sent with SCM_CREDENTIALS are delivered (SO_PASSCRED).
  io::Result<Unit> set_passcred(bool passcred) const { return socket_.set_passcred(passcred); }
  [[nodiscard]] io::Result<bool> passcred() const { return socket_.passcred(); }
  // SO_MARK, for routing and filtering (needs CAP_NET_ADMIN).
  io::Result<Unit> set_mark(u32 mark) const { return socket_.set_mark(mark); }
  [[nodiscard]] io::Result<Option<io::Error>> take_error() const { return socket_.take_error(); }
  io::Result<Unit> shutdown(Shutdown how) const { return socket_.shutdown(how); }
  io::Result<usize> peek(MutSlice<u8> buf) const { return socket_.peek(buf); }

  // Bytes with control messages (descriptors, credentials) beside them.
  io::Result<usize> recv_vectored_with_ancillary(MutSlice<io::IoSliceMut> bufs,
                                                 SocketAncillary& ancillary) const;
  io::Result<usize> send_vectored_with_ancillary(Slice<io::IoSlice> bufs,
                                                 SocketAncillary& ancillary) const {
    return ancillary::send_vectored_with_ancillary_to(socket_, bufs, ancillary, None);
  }

  // Reads and writes through a shared stream.
  io::Result<usize> read(MutSlice<u8> buf) const { return socket_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) const {
    return socket_.read_vectored(bufs);
  }
  io::Result<usize> write(Slice<u8> buf) const { return socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) const {
    return socket_.write_vectored(bufs);
  }

  io::Result<usize> read(MutSlice<u8> buf) override { return socket_.read(buf); }
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) override {
    return socket_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<Unit> read_buf(io::BorrowedCursor cursor) override { return socket_.read_buf(cursor); }
  io::Result<usize> write(Slice<u8> buf) override { return socket_.write(buf); }
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) override {
    return socket_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  // Nothing is held back.
  io::Result<Unit> flush() override { return Ok(); }

  io::CopyFd copy_properties() const {
    return io::CopyFd{socket_.as_raw_fd(), sys::pal::unix::kernel_copy::FdMeta::socket()};
  }

  const Socket& socket() const { return socket_; }
  RawFd as_raw_fd() const { return socket_.as_raw_fd(); }
  os::fd::BorrowedFd as_fd() const { return socket_.as_fd(); }
  RawFd into_raw_fd() && { return ::std::move(socket_).into_raw_fd(); }

 private:
  Socket socket_;
};

struct UnixStream::Pair {
  UnixStream first;
  UnixStream second;
};

}  // namespace vela::std::os::unix::net::stream

namespace vela::std::os::unix::net {
using stream::UnixStream;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

// UnixStream { fd: 3, local: "/tmp/s" (pathname), peer: (unnamed) }; an address that cannot
// be read is left out.
template <>
struct Debug<::vela::std::os::unix::net::UnixStream> {
  static Result fmt(const ::vela::std::os::unix::net::UnixStream& s, Formatter& f);
};

}  // namespace vela::core::fmt
