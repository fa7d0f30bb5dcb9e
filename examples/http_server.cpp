// http_server: a small HTTP/1.1 server for the files below one directory.
//
//   build/examples/vela_http_server ROOT [ADDR]        ADDR defaults to 127.0.0.1:8080
//   listening on 127.0.0.1:8080
//
// GET and HEAD of the regular files below ROOT, with their Content-Length; 404 for anything
// that is not such a file, 400 for a request that cannot be read, 501 for other methods. A
// connection serves requests one after another (keep-alive) until the client closes it or
// asks to ("Connection: close", or HTTP/1.0 without "Connection: keep-alive"); each connection
// gets a thread. A target is percent-decoded and may name only paths below ROOT: one with a
// ".." component or a NUL byte is answered 404. The query part is ignored.
#include <fcntl.h>
#include <sys/stat.h>

#include "examples/bounded_line.h"
#include "vela/alloc/ffi/c_str.h"
#include "vela/core/char/methods.h"
#include "vela/core/slice/memchr.h"
#include "vela/format.h"
#include "vela/print.h"
#include "vela/std/io/buffered/bufreader.h"
#include "vela/std/io/copy.h"
#include "vela/std/net/net.h"
#include "vela/std/path/path.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/args/unix.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"
#include "vela/std/thread/builder.h"

namespace {

using namespace vela;
namespace io = vela::std::io;
namespace net = vela::std::net;
using vela::std::path::Path;
using vela::std::path::PathBuf;

constexpr usize MAX_LINE = 8192;    // a request or header line
constexpr usize MAX_HEADERS = 100;  // header lines of one request

// A regular file opened for reading, and its length. The library has no file type yet, so
// opening is the one step written against the C library (open with O_CLOEXEC, fstat); the
// bytes then go through the library's descriptor and, with io::copy, sendfile.
class StaticFile final : public io::Read {
 public:
  static Option<StaticFile> open(const PathBuf& path) {
    auto c = vela::alloc::ffi::CString::new_(path.as_os_str().as_encoded_bytes());
    if (c.is_err()) return None;
    int fd = ::open(c->as_c_str().as_ptr(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return None;
    StaticFile f(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return None;
    f.len_ = static_cast<u64>(st.st_size);
    return f;
  }
  u64 len() const { return len_; }
  io::Result<usize> read(MutSlice<u8> buf) override { return fd_.read(buf); }
  io::CopyFd copy_properties() const {
    return io::CopyFd{fd_.as_raw_fd(),
                      vela::std::sys::pal::unix::kernel_copy::fd_meta(fd_.as_raw_fd())};
  }

 private:
  explicit StaticFile(int fd) : fd_(vela::std::sys::fd::unix::FileDesc::from_raw_fd(fd)) {}
  vela::std::sys::fd::unix::FileDesc fd_;
  u64 len_ = 0;
};

struct Request {
  Str method;
  Vec<u8> path;  // decoded, without the query
  bool keep_alive = true;
  bool has_body = false;
};

bool eq_ignore_case(Slice<u8> a, Str b) {
  if (a.len() != b.len()) return false;
  for (usize i = 0; i < a.len(); ++i)
    if (!vela::core::char_::methods::eq_ignore_ascii_case(a[i], b.byte(i))) return false;
  return true;
}

Slice<u8> trim(Slice<u8> s) {
  usize a = 0, b = s.len();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
    --b;
  return s.slice(a, b);
}

int hex(u8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// The target's path, percent-decoded, up to '?'; none when it is not an absolute path or has
// a broken escape.
Option<Vec<u8>> decode_target(Slice<u8> target) {
  if (target.is_empty() || target[0] != '/') return None;
  Vec<u8> out;
  for (usize i = 0; i < target.len() && target[i] != '?'; ++i) {
    if (target[i] != '%') {
      out.push(target[i]);
      continue;
    }
    if (i + 2 >= target.len() || hex(target[i + 1]) < 0 || hex(target[i + 2]) < 0) return None;
    out.push(static_cast<u8>(hex(target[i + 1]) * 16 + hex(target[i + 2])));
    i += 2;
  }
  return out;
}

enum class Parse { Ok, Closed, Bad };

// Reads the request line and the headers.
Parse read_request(io::BufReader<net::TcpStream&>& in, Request& req) {
  Vec<u8> line;
  for (usize count = 0;; ++count) {
    line.clear();
    auto n = examples::read_line_bounded(in, line, MAX_LINE);
    if (n.is_err()) return Parse::Closed;
    if (*n == 0) return count == 0 ? Parse::Closed : Parse::Bad;
    if (count > MAX_HEADERS || line.last() != '\n') return Parse::Bad;
    Slice<u8> text = trim(line.as_slice());
    if (count == 0) {
      // METHOD SP TARGET SP HTTP/1.x
      auto sp1 = vela::core::slice::memchr::memchr(' ', text);
      if (sp1.is_none()) return Parse::Bad;
      Slice<u8> rest = text.slice_from(*sp1 + 1);
      auto sp2 = vela::core::slice::memchr::memchr(' ', rest);
      if (sp2.is_none()) return Parse::Bad;
      Slice<u8> method = text.slice_to(*sp1), version = rest.slice_from(*sp2 + 1);
      req.method = method == Str("GET").as_bytes()    ? Str("GET")
                   : method == Str("HEAD").as_bytes() ? Str("HEAD")
                                                      : Str("");
      if (version == Str("HTTP/1.0").as_bytes())
        req.keep_alive = false;
      else if (version != Str("HTTP/1.1").as_bytes())
        return Parse::Bad;
      auto path = decode_target(rest.slice_to(*sp2));
      if (path.is_none()) return Parse::Bad;
      req.path = ::std::move(*path);
      continue;
    }
    if (text.is_empty()) return Parse::Ok;
    auto colon = vela::core::slice::memchr::memchr(':', text);
    if (colon.is_none()) return Parse::Bad;
    Slice<u8> name = text.slice_to(*colon), value = trim(text.slice_from(*colon + 1));
    if (eq_ignore_case(name, "Connection")) {
      if (eq_ignore_case(value, "close")) req.keep_alive = false;
      if (eq_ignore_case(value, "keep-alive")) req.keep_alive = true;
    } else if ((eq_ignore_case(name, "Content-Length") && value != Str("0").as_bytes()) ||
               eq_ignore_case(name, "Transfer-Encoding")) {
      req.has_body = true;  // not read: the connection closes after the answer
    }
  }
}

// The file a decoded path names below the root, if it may name one.
Option<PathBuf> resolve(Path root, Slice<u8> path) {
  PathBuf out = PathBuf::from(root);
  usize start = 1;
  while (start <= path.len()) {
    usize end = start;
    while (end < path.len() && path[end] != '/') ++end;
    Slice<u8> part = path.slice(start, end);
    if (part == Str("..").as_bytes() || vela::core::slice::memchr::memchr(0, part).is_some())
      return None;
    if (!part.is_empty() && part != Str(".").as_bytes())
      out.push(Path(vela::std::ffi::OsStr::from_encoded_bytes_unchecked(part)));
    start = end + 1;
  }
  return out;
}

bool send_head(net::TcpStream& out, Str status, u64 len, bool keep_alive) {
  String head = vela::format("HTTP/1.1 {}\r\nContent-Length: {}\r\n{}\r\n", status, len,
                             keep_alive ? "" : "Connection: close\r\n");
  return out.write_all(head.as_bytes()).is_ok();
}

bool send_text(net::TcpStream& out, Str status, Str body, bool head_only, bool keep_alive) {
  String msg = vela::format(
      "HTTP/1.1 {}\r\nContent-Length: {}\r\nContent-Type: text/plain\r\n{}\r\n{}", status,
      body.len(), keep_alive ? "" : "Connection: close\r\n", head_only ? Str("") : body);
  return out.write_all(msg.as_bytes()).is_ok();
}

void serve(net::TcpStream stream, Path root) {
  (void)stream.set_nodelay(true);  // answers go out whole, without waiting for the client's ACK
  io::BufReader<net::TcpStream&> in(stream);
  for (;;) {
    Request req;
    Parse p = read_request(in, req);
    if (p == Parse::Closed) return;
    if (p == Parse::Bad) {
      (void)send_text(stream, "400 Bad Request", "bad request\n", false, false);
      return;
    }
    bool keep = req.keep_alive && !req.has_body;
    bool head_only = req.method == Str("HEAD");
    bool ok;
    if (req.method.is_empty()) {
      ok = send_text(stream, "501 Not Implemented", "not implemented\n", false, keep);
    } else {
      Option<PathBuf> path = resolve(root, req.path.as_slice());
      Option<StaticFile> file = path.is_some() ? StaticFile::open(*path) : None;
      if (file.is_none()) {
        ok = send_text(stream, "404 Not Found", "not found\n", head_only, keep);
      } else {
        ok = send_head(stream, "200 OK", file->len(), keep);
        if (ok && !head_only) {
          auto sent = io::copy(*file, stream);
          ok = sent.is_ok() && *sent == file->len();
        }
      }
    }
    if (!ok || !keep) return;
  }
}

int http_main() {
  isize argc = vela::std::sys::args::unix::imp::ARGC.load();
  const u8* const* argv = vela::std::sys::args::unix::imp::ARGV.load();
  if (argc < 2 || argc > 3) {
    vela::eprintln("usage: vela_http_server ROOT [ADDR]");
    return 2;
  }
  Path root(reinterpret_cast<const char*>(argv[1]));
  Str addr = argc == 3 ? Str(reinterpret_cast<const char*>(argv[2])) : Str("127.0.0.1:8080");
  auto listener = net::TcpListener::bind(addr);
  if (listener.is_err()) {
    vela::eprintln("http: cannot listen on {}: {}", addr, listener.error());
    return 1;
  }
  vela::println("listening on {}", *listener->local_addr());
  auto incoming = listener->incoming();
  for (;;) {
    auto next = incoming.next();
    if (next->is_err()) {
      vela::eprintln("http: accept: {}", next->error());
      continue;
    }
    auto spawned = vela::std::thread::Builder().spawn(
        [s = ::std::move(**next), root]() mutable { serve(::std::move(s), root); });
    if (spawned.is_err()) vela::eprintln("http: no thread for a connection: {}", spawned.error());
  }
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(&http_main, argc, argv);
}
