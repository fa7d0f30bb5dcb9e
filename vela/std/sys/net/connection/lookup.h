// Host-name resolution through the C library's getaddrinfo.
//
// lookup_host asks for stream sockets only (one result per address rather than one per
// protocol), with no family preference and no flags, and hands back the resolver's list as
// an iterator that gives every address the caller's port. Entries of families other than
// IPv4 and IPv6 are skipped. The list is freed with freeaddrinfo when the iterator goes.
//
// getaddrinfo blocks for as long as the configured resolver takes (files, DNS, ...). It is
// thread-safe. A failure is EAI_SYSTEM's errno as an OS error, or Uncategorized with the
// text "failed to lookup address information: " and gai_strerror's text for the code. With
// a C library older than 2.26, which reads the resolver configuration only once, a failure
// also re-reads it (__res_init), so a later lookup sees a changed /etc/resolv.conf.
#pragma once

#include "vela/core/net/socket_addr.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/std/io/error.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/types.h"

namespace vela::std::sys::net::connection::socket {

class LookupHost {
 public:
  LookupHost(LookupHost&& o) noexcept : original_(o.original_), cur_(o.cur_), port_(o.port_) {
    o.original_ = nullptr;
    o.cur_ = nullptr;
  }
  LookupHost& operator=(LookupHost&& o) noexcept;
  LookupHost(const LookupHost&) = delete;
  LookupHost& operator=(const LookupHost&) = delete;
  ~LookupHost();

  // The next IPv4 or IPv6 address of the list, with the port; none at the end.
  Option<core::net::SocketAddr> next();
  u16 port() const { return port_; }

 private:
  friend io::Result<LookupHost> lookup_host_c(const char* host, u16 port);
  LookupHost(void* list, u16 port) : original_(list), cur_(list), port_(port) {}

  void* original_;  // the addrinfo list, owned
  void* cur_;       // the next entry to look at
  u16 port_;
};

// getaddrinfo(host, NULL, {ai_socktype = SOCK_STREAM}, &list) for a NUL-terminated host.
[[nodiscard]] io::Result<LookupHost> lookup_host_c(const char* host, u16 port);
// The same for a host text, which becomes a C string on the stack when it is shorter than
// 384 bytes; a NUL inside is InvalidInput "file name contained an unexpected NUL byte".
[[nodiscard]] io::Result<LookupHost> lookup_host(Str host, u16 port);

// A getaddrinfo return code as a result: 0 is success, EAI_SYSTEM the thread's errno, any
// other code the resolver's text.
io::Result<Unit> cvt_gai(int code);

// Whether a resolver failure should re-read the resolver configuration: only for a known C
// library version below 2.26.
[[nodiscard]] constexpr bool needs_resolver_reinit(Option<pal::unix::os::GlibcVersion> version) {
  if (version.is_none()) return false;
  return version->major < 2 || (version->major == 2 && version->minor < 26);
}

}  // namespace vela::std::sys::net::connection::socket

namespace vela::std::sys::net {
using connection::socket::lookup_host;
using connection::socket::LookupHost;
}  // namespace vela::std::sys::net
