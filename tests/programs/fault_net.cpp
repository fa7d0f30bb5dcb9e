// Drives name resolution and the socket calls with the fault shim (tests/fault/shim.c)
// preloaded: it counts getaddrinfo calls, splices a Unix-domain entry into a resolver list,
// makes lookups fail with chosen codes, plays an older C library, and interrupts connect,
// accept4, poll and gethostname. Each scenario prints one line per check.
//
//   LD_PRELOAD=libvela_fault.so tp_fault_net SCENARIO
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/fault/shim_control.h"
#include "tests/net/net_util.h"
#include "vela/format.h"
#include "vela/std/net/net.h"
#include "vela/std/sys/net/hostname.h"

namespace {

namespace io = vela::std::io;
namespace net = vela::std::net;
using vela::core::time::Duration;

using vela::test::fault::fault_calls;
using vela::test::fault::fault_clear;
using vela::test::fault::fault_injected;
using vela::test::fault::plan;

template <class T>
std::string show(const T& v) {
  vela::String s = vela::format("{}", v);
  return std::string(s.data(), s.len());
}

// The addresses, comma-separated, or the error's text.
template <class A>
std::string resolved(const A& a) {
  auto r = net::to_socket_addrs(a);
  if (r.is_err()) return "error " + show(r.error());
  std::string out;
  for (auto next = r->next(); next.is_some(); next = r->next())
    out += (out.empty() ? "" : ",") + show(*next);
  return out;
}

void resolver() {
  plan("getaddrinfo=pass*");
  // Each line: the addresses, then the count of getaddrinfo calls so far.
  auto line = [](const char* label, const std::string& addrs) {
    printf("%s -> %s, lookups %lu\n", label, addrs.c_str(), fault_calls("getaddrinfo"));
  };
  line("[::1]:8080", resolved("[::1]:8080"));
  line("(::1, 80)", resolved(net::HostPort{"::1", 80}));
  line("(127.0.0.1, 80)", resolved(net::HostPort{"127.0.0.1", 80}));
  line("::1:8080", resolved("::1:8080"));
}

void other_family() {
  // The host "::1" goes to the resolver, whose one-entry list comes back with an AF_UNIX
  // entry spliced in after it; the entry is skipped silently.
  plan("getaddrinfo=unixentry");
  std::string addrs = resolved("::1:8080");
  printf("::1:8080 with a unix entry -> %s, entries spliced %lu\n", addrs.c_str(),
         fault_injected("getaddrinfo"));
}

void failures() {
  plan("getaddrinfo=gai:2");  // EAI_NONAME
  printf("gai -2: %s\n", resolved("nowhere.invalid:80").c_str());
  plan("getaddrinfo=gai:11");  // EAI_SYSTEM, with errno EIO
  printf("gai -11: %s\n", resolved("nowhere.invalid:80").c_str());

  // Old C libraries read the resolver configuration once; a failure makes them re-read it.
  const char* versions[] = {"2.25", "2.26", "2.36", "1.9", "unknown"};
  for (const char* v : versions) {
    setenv("VELA_FAULT_LIBC_VERSION", v, 1);
    plan("getaddrinfo=gai:2");
    plan("__res_init=pass*");
    std::string r = resolved("nowhere.invalid:80");
    printf("C library %s: failure re-reads the configuration %lu time(s)\n", v,
           fault_calls("__res_init"));
  }
  unsetenv("VELA_FAULT_LIBC_VERSION");
}

void interrupted() {
  auto listener = net::TcpListener::bind("127.0.0.1:0");
  if (listener.is_err()) exit(4);
  net::SocketAddr at = *listener->local_addr();

  plan("connect=eintr*2");
  auto c = net::TcpStream::connect(at);
  unsigned long connects = fault_calls("connect");
  printf("connect through 2 interruptions: %s, connect calls %lu\n",
         c.is_ok() ? "connected" : "failed", connects);

  plan("accept4=eintr*2");
  auto a = listener->accept();
  unsigned long accepts = fault_calls("accept4");
  printf("accept through 2 interruptions: %s, accept4 calls %lu\n",
         a.is_ok() && a->addr == *c->local_addr() ? "the client" : "failed", accepts);

  // A repeated connect that finds the first attempt finished reports EISCONN: connected.
  plan("connect=errno:106");
  auto again = net::TcpStream::connect(at);
  printf("EISCONN: %s\n", again.is_ok() ? "counts as connected" : show(again.error()).c_str());

  plan("poll=eintr*3");
  auto timed = net::TcpStream::connect_timeout(at, Duration::from_secs(30));
  unsigned long polls = fault_calls("poll");
  printf("connect_timeout through 3 interrupted polls: %s, poll calls %lu\n",
         timed.is_ok() ? "connected" : show(timed.error()).c_str(), polls);

  // A connection that stays in progress (the listener's queue is full), with a 1 ns timeout:
  // the time is up at the first check, before any poll.
  vela::test::net::FullListener full;
  plan("poll=pass*");
  auto tiny = net::TcpStream::connect_timeout(full.addr(), Duration::from_nanos(1));
  unsigned long tiny_polls = fault_calls("poll");
  printf("connect_timeout of 1 ns: %s, poll calls %lu\n",
         tiny.is_ok() ? "connected" : show(tiny.error()).c_str(), tiny_polls);
  fault_clear();
}

void hostname() {
  char want[256] = {};
  gethostname(want, sizeof want - 1);
  plan("gethostname=einval*2");
  auto got = vela::std::sys::net::hostname::hostname();
  unsigned long calls = fault_calls("gethostname");
  bool same =
      got.is_ok() && std::string(reinterpret_cast<const char*>(got->data()), got->len()) == want;
  printf("hostname after 2 refusals: %s, gethostname calls %lu\n", same ? "the name" : "wrong",
         calls);
  plan("gethostname=eperm");
  auto err = vela::std::sys::net::hostname::hostname();
  printf("hostname eperm: %s\n", err.is_err() ? show(err.error()).c_str() : "no error");
}

}  // namespace

int main(int argc, char** argv) {
  if (!vela::test::fault::bind_shim() || argc < 2) {
    printf("the fault shim is not preloaded\n");
    return 2;
  }
  std::string scenario = argv[1];
  if (scenario == "resolver") resolver();
  if (scenario == "other_family") other_family();
  if (scenario == "failures") failures();
  if (scenario == "interrupted") interrupted();
  if (scenario == "hostname") hostname();
  return 0;
}
