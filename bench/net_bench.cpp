// Sockets beside the same loops on raw system calls, over loopback only.
//
//   tcp_throughput    1 GiB from one thread to another over a loopback TCP connection in
//                     64 KiB writes (TcpStream::write_all / read against send / recv loops)
//   connect_accept    one connection per iteration: connect, accept, close both ends
//                     (TcpStream::connect and TcpListener::accept against socket, connect,
//                     accept4 and close); the client's linger is zero, so closing resets the
//                     connection and no TIME_WAIT state piles up over the run
//   unix_throughput   1 GiB over a Unix stream pair in 64 KiB writes
//
// Each job is named "<job>/<implementation>"; "vela" is the library and "raw" the peer. Both
// make the same system calls in the same order, so the ratio is the library's own cost; the
// throughput jobs run two threads and report the process's CPU time beside the wall time,
// which is the steadier of the two on a shared machine.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "vela/std/net/net.h"
#include "vela/std/os/unix/net/net.h"

namespace {

namespace net = vela::std::net;
namespace unet = vela::std::os::unix::net;
using vela::MutSlice;
using vela::Slice;
using vela::u8;

constexpr size_t TOTAL = size_t{1} << 30;
constexpr size_t CHUNK = 64 * 1024;

void fail(benchmark::State& state, const char* what) {
  state.SkipWithError(what);
}

// Receives until the sender closes; the count of bytes.
size_t drain_raw(int fd) {
  std::vector<char> buf(CHUNK);
  size_t total = 0;
  for (;;) {
    ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

template <class Stream>
size_t drain_vela(Stream& s) {
  std::vector<u8> buf(CHUNK);
  size_t total = 0;
  for (;;) {
    auto n = s.read(MutSlice<u8>(buf.data(), buf.size()));
    if (n.is_err() || *n == 0) return total;
    total += *n;
  }
}

bool send_raw(int fd, const std::vector<char>& chunk) {
  for (size_t sent = 0; sent < TOTAL; sent += CHUNK) {
    size_t off = 0;
    while (off < CHUNK) {
      ssize_t n = send(fd, chunk.data() + off, CHUNK - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
  }
  return true;
}

template <class Stream>
bool send_vela(Stream& s, const std::vector<char>& chunk) {
  Slice<u8> c(reinterpret_cast<const u8*>(chunk.data()), chunk.size());
  for (size_t sent = 0; sent < TOTAL; sent += CHUNK)
    if (s.write_all(c).is_err()) return false;
  return true;
}

// A connected loopback pair made with raw calls, for the raw peer.
struct RawPair {
  int client = -1, server = -1;
};
// A loopback listener as TcpListener::bind makes one; `a` receives its address.
int raw_listener(sockaddr_in& a) {
  int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  a = sockaddr_in{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(l, 128);
  socklen_t len = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  return l;
}

RawPair raw_tcp_pair() {
  sockaddr_in a;
  int l = raw_listener(a);
  RawPair p;
  p.client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connect(p.client, reinterpret_cast<sockaddr*>(&a), sizeof a);
  p.server = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
  close(l);
  return p;
}

void tcp_throughput_raw(benchmark::State& state) {
  std::vector<char> chunk(CHUNK, 'x');
  for (auto _ : state) {
    RawPair p = raw_tcp_pair();
    size_t got = 0;
    std::thread reader([&] { got = drain_raw(p.server); });
    bool ok = send_raw(p.client, chunk);
    close(p.client);
    reader.join();
    close(p.server);
    if (!ok || got != TOTAL) fail(state, "lost bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}

void tcp_throughput_vela(benchmark::State& state) {
  std::vector<char> chunk(CHUNK, 'x');
  for (auto _ : state) {
    auto l = net::TcpListener::bind("127.0.0.1:0");
    auto c = net::TcpStream::connect(*l->local_addr());
    auto a = l->accept();
    if (l.is_err() || c.is_err() || a.is_err()) return fail(state, "no connection");
    net::TcpStream server = std::move(a->stream);
    size_t got = 0;
    std::thread reader([&] { got = drain_vela(server); });
    bool ok = send_vela(*c, chunk);
    { net::TcpStream closing = std::move(*c); }
    reader.join();
    if (!ok || got != TOTAL) fail(state, "lost bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}

void unix_throughput_raw(benchmark::State& state) {
  std::vector<char> chunk(CHUNK, 'x');
  for (auto _ : state) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    size_t got = 0;
    std::thread reader([&] { got = drain_raw(fds[1]); });
    bool ok = send_raw(fds[0], chunk);
    close(fds[0]);
    reader.join();
    close(fds[1]);
    if (!ok || got != TOTAL) fail(state, "lost bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}

void unix_throughput_vela(benchmark::State& state) {
  std::vector<char> chunk(CHUNK, 'x');
  for (auto _ : state) {
    auto p = unet::UnixStream::pair();
    if (p.is_err()) return fail(state, "no pair");
    size_t got = 0;
    std::thread reader([&] { got = drain_vela(p->second); });
    bool ok = send_vela(p->first, chunk);
    { unet::UnixStream closing = std::move(p->first); }
    reader.join();
    if (!ok || got != TOTAL) fail(state, "lost bytes");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL));
}

void connect_accept_raw(benchmark::State& state) {
  sockaddr_in a;
  int l = raw_listener(a);
  const linger reset{1, 0};
  for (auto _ : state) {
    int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail(state, "connect");
    sockaddr_storage peer;
    socklen_t plen = sizeof peer;
    int s = accept4(l, reinterpret_cast<sockaddr*>(&peer), &plen, SOCK_CLOEXEC);
    if (s < 0) return fail(state, "accept");
    setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(s);
    close(c);
  }
  close(l);
}

void connect_accept_vela(benchmark::State& state) {
  auto l = net::TcpListener::bind("127.0.0.1:0");
  if (l.is_err()) return fail(state, "bind");
  net::SocketAddr at = *l->local_addr();
  for (auto _ : state) {
    auto c = net::TcpStream::connect(at);
    if (c.is_err()) return fail(state, "connect");
    auto s = l->accept();
    if (s.is_err()) return fail(state, "accept");
    (void)c->set_linger(vela::core::time::Duration());
  }
}

BENCHMARK(tcp_throughput_raw)
    ->Name("tcp_throughput/raw")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(tcp_throughput_vela)
    ->Name("tcp_throughput/vela")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(connect_accept_raw)->Name("connect_accept/raw")->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(connect_accept_vela)->Name("connect_accept/vela")->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(unix_throughput_raw)
    ->Name("unix_throughput/raw")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(unix_throughput_vela)
    ->Name("unix_throughput/vela")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
