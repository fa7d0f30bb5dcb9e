/*
 * Resolves a host name with getaddrinfo and walks the answer lazily. lookup_host makes the C
 * string, lookup_host_c runs the query, and cvt_gai judges the return code before the list gets an
 * owner. LookupHost holds the list as untyped pointers: cur_ moves along it while original_ keeps
 * the head, which freeaddrinfo needs.
 */
#include "vela/std/sys/net/connection/lookup.h"

#include <netdb.h>
#include <resolv.h>
#include <sys/socket.h>

#include <cstring>

#include "vela/alloc/string/from_utf8.h"
#include "vela/alloc/string/string.h"
#include "vela/core/ffi/c_str.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/net/connection/socket.h"

namespace vela::std::sys::net::connection::socket {
namespace {

addrinfo* as_list(void* p) {
  return static_cast<addrinfo*>(p);
}

// Re-reads the resolver configuration where the C library would otherwise keep the one it
// read first.
void on_resolver_failure() {
  // The result is dropped because the lookup has already failed and its own error is what the
  // caller gets.
  if (needs_resolver_reinit(pal::unix::os::glibc_version())) (void)::__res_init();
}

}  // namespace

io::Result<Unit> cvt_gai(int code) {
  if (code == 0) return Ok();
  // errno belongs to the failed lookup; read it before anything else can change it.
  Option<io::Error> system;
  if (code == EAI_SYSTEM) system.emplace(io::Error::last_os_error());
  on_resolver_failure();
  if (system.is_some()) return Err(static_cast<io::Error&&>(*system));
  const char* detail = ::gai_strerror(code);
  ::vela::alloc::string::String message =
      ::vela::alloc::string::String::from("failed to lookup address information: ");
  // The C library's text may be localised in another encoding; the lossy conversion keeps the
  // message valid UTF-8.
  message.push_str(::vela::alloc::string::from_utf8_lossy(
                       Slice<u8>(reinterpret_cast<const u8*>(detail), ::std::strlen(detail)))
                       .as_str());
  return Err(io::Error::new_(io::ErrorKind::Uncategorized,
                             static_cast<::vela::alloc::string::String&&>(message)));
}

io::Result<LookupHost> lookup_host_c(const char* host, u16 port) {
  addrinfo hints;
  ::std::memset(&hints, 0, sizeof hints);
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // A failure returns before a LookupHost exists, so nothing is freed. With no service name given,
  // the entries carry port 0 until next() sets it.
  io::Result<Unit> r = cvt_gai(::getaddrinfo(host, nullptr, &hints, &list));
  VELA_IO_TRY(r);
  return Ok(LookupHost(list, port));
}

io::Result<LookupHost> lookup_host(Str host, u16 port) {
  return helpers::run_with_cstr(
      host.as_bytes(), [port](core::ffi::CStr c) { return lookup_host_c(c.as_ptr(), port); });
}

LookupHost& LookupHost::operator=(LookupHost&& o) noexcept {
  // Without this check, self-assignment would free the list and then keep pointing at it.
  if (this != &o) {
    if (original_ != nullptr) ::freeaddrinfo(as_list(original_));
    original_ = o.original_;
    cur_ = o.cur_;
    port_ = o.port_;
    // Emptied so that the list is freed once; next() on `o` then gives none.
    o.original_ = nullptr;
    o.cur_ = nullptr;
  }
  return *this;
}

LookupHost::~LookupHost() {
  if (original_ != nullptr) ::freeaddrinfo(as_list(original_));
}

Option<core::net::SocketAddr> LookupHost::next() {
  while (cur_ != nullptr) {
    const addrinfo* entry = as_list(cur_);
    // Advanced before the checks, so each `continue` below moves on instead of meeting the same
    // entry again.
    cur_ = entry->ai_next;
    if (entry->ai_addr == nullptr) continue;
    SockaddrStorage storage;
    ::std::memset(&storage, 0, sizeof storage);
    // Bounds the copy by the storage, whatever length the entry states.
    usize len = entry->ai_addrlen < sizeof storage ? entry->ai_addrlen : sizeof storage;
    ::std::memcpy(storage.bytes, entry->ai_addr, len);
    io::Result<core::net::SocketAddr> addr = socket_addr_from_c(storage, len);
    if (addr.is_err()) continue;  // a family this library does not speak
    addr->set_port(port_);
    return *addr;
  }
  return None;
}

}  // namespace vela::std::sys::net::connection::socket
