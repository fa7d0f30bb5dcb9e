// Helpers shared by the socket tests: descriptor checks, a loopback port that refuses, and a
// listener whose accept queue is full so that a new connection stays in progress.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/io/test_util.h"
#include "vela/core/net/socket_addr.h"

namespace vela::test::net {

inline bool is_cloexec(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags != -1 && (flags & FD_CLOEXEC) != 0;
}
inline bool is_open(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

inline vela::core::net::SocketAddr loopback_v4(vela::u16 port) {
  return vela::core::net::SocketAddr(vela::core::net::Ipv4Addr::LOCALHOST, port);
}

inline vela::core::net::SocketAddr local_addr_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return loopback_v4(ntohs(a.sin_port));
}

// Whether this machine has an IPv6 loopback address to bind to.
inline bool have_ipv6_loopback() {
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A loopback port on which nothing listens: bound for a moment to learn a free number, then
// released. A connection to it is refused.
inline vela::u16 refusing_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// A loopback listener with a backlog of 0 that holds one finished connection nobody accepts.
// Its accept queue is then full and the kernel drops the SYN of every further connection, so
// a new connect stays in progress (and is retried after a second) instead of completing.
class FullListener {
 public:
  FullListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 0);
    addr_ = local_addr_of(fd_);
    client_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    ready_ = connect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && wait_queued();
  }
  ~FullListener() {
    close(client_);
    close(fd_);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  bool ready() const { return ready_; }
  vela::core::net::SocketAddr addr() const { return addr_; }

 private:
  // Waits (at most ten seconds) until the finished connection sits in the accept queue; a
  // listener's TCP_INFO reports the queue's length as tcpi_unacked.
  bool wait_queued() {
    for (int i = 0; i < 10000; ++i) {
      tcp_info info{};
      socklen_t len = sizeof info;
      if (getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 && info.tcpi_unacked >= 1)
        return true;
      ::std::this_thread::sleep_for(::std::chrono::milliseconds(1));
    }
    return false;
  }

  int fd_ = -1;
  int client_ = -1;
  bool ready_ = false;
  vela::core::net::SocketAddr addr_ = loopback_v4(0);
};

// The number of open descriptors of this process.
inline int open_descriptor_count() {
  int n = 0;
  for (int fd = 0; fd < 4096; ++fd) n += is_open(fd) ? 1 : 0;
  return n;
}

}  // namespace vela::test::net
