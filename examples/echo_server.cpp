// echo_server: sends every line a client writes straight back, over TCP and a Unix socket.
//
//   build/examples/vela_echo_server --tcp 127.0.0.1:7000 --unix /tmp/echo.sock
//   tcp 127.0.0.1:7000
//   unix /tmp/echo.sock
//
// Once a listener is ready its address is printed on standard output ("tcp ADDR", "unix
// PATH"; a TCP port of 0 shows the one the kernel chose). Each listener runs on a thread of
// its own and each connection gets one more; a connection reads a line at a time through a
// buffered reader (any bytes, up to and including '\n', or what is left at the end) and writes
// it back whole. A client that closes its side ends its connection. The Unix socket file is
// created by bind; the program removes nothing, and runs until it is killed.
#include "examples/bounded_line.h"
#include "vela/print.h"
#include "vela/std/io/buffered/bufreader.h"
#include "vela/std/net/net.h"
#include "vela/std/os/unix/net/net.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/args/unix.h"
#include "vela/std/thread/builder.h"

namespace {

using namespace vela;
namespace io = vela::std::io;
namespace net = vela::std::net;
namespace unet = vela::std::os::unix::net;

// The longest line kept in memory; a longer one is echoed in pieces of this size.
constexpr usize MAX_LINE = 64 * 1024;

// Echoes lines until the client closes or an error ends the connection; a last line without
// '\n' is echoed as it is.
template <class Stream>
void echo_lines(Stream stream) {
  io::BufReader<Stream&> reader(stream);
  Vec<u8> line;
  for (;;) {
    line.clear();
    auto n = examples::read_line_bounded(reader, line, MAX_LINE);
    if (n.is_err() || *n == 0) return;
    if (stream.write_all(line.as_slice()).is_err()) return;
  }
}

// Accepts forever, one thread per connection. A connection that cannot get a thread is
// closed at once; the listener goes on.
template <class Listener>
void accept_loop(const Listener& listener) {
  auto incoming = listener.incoming();
  for (;;) {
    auto next = incoming.next();
    if (next->is_err()) {
      vela::eprintln("echo: accept: {}", next->error());
      continue;
    }
    auto stream = ::std::move(**next);
    auto spawned = vela::std::thread::Builder().spawn(
        [s = ::std::move(stream)]() mutable { echo_lines(::std::move(s)); });
    if (spawned.is_err()) vela::eprintln("echo: no thread for a connection: {}", spawned.error());
  }
}

struct Options {
  Option<Str> tcp;
  Option<Str> unix_path;
};

Option<Options> parse_options() {
  isize argc = vela::std::sys::args::unix::imp::ARGC.load();
  const u8* const* argv = vela::std::sys::args::unix::imp::ARGV.load();
  Options o;
  for (isize i = 1; i + 1 < argc; i += 2) {
    Str flag(reinterpret_cast<const char*>(argv[i]));
    Str value(reinterpret_cast<const char*>(argv[i + 1]));
    if (flag == Str("--tcp"))
      o.tcp = value;
    else if (flag == Str("--unix"))
      o.unix_path = value;
    else
      return None;
  }
  if (argc % 2 == 0 || (o.tcp.is_none() && o.unix_path.is_none())) return None;
  return o;
}

int echo_main() {
  Option<Options> options = parse_options();
  if (options.is_none()) {
    vela::eprintln("usage: vela_echo_server [--tcp ADDR] [--unix PATH]");
    return 2;
  }
  Vec<vela::std::thread::JoinHandle<Unit>> loops;
  if (options->tcp.is_some()) {
    auto listener = net::TcpListener::bind(*options->tcp);
    if (listener.is_err()) {
      vela::eprintln("echo: cannot listen on {}: {}", *options->tcp, listener.error());
      return 1;
    }
    vela::println("tcp {}", *listener->local_addr());
    loops.push(vela::std::thread::spawn([l = ::std::move(*listener)]() { accept_loop(l); }));
  }
  if (options->unix_path.is_some()) {
    auto listener = unet::UnixListener::bind(*options->unix_path);
    if (listener.is_err()) {
      vela::eprintln("echo: cannot listen on {}: {}", *options->unix_path, listener.error());
      return 1;
    }
    vela::println("unix {}", *options->unix_path);
    loops.push(vela::std::thread::spawn([l = ::std::move(*listener)]() { accept_loop(l); }));
  }
  // The accept loops never end; waiting on them keeps the program running.
  for (auto& h : loops) (void)::std::move(h).join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(&echo_main, argc, argv);
}
