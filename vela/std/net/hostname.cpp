/*
 * Moves the bytes from the system layer into an OsString without checking their encoding; an error
 * passes through unchanged.
 */
#include "vela/std/net/hostname.h"

#include <utility>

#include "vela/std/sys/net/hostname.h"

namespace vela::std::net {

io::Result<ffi::OsString> hostname() {
  io::Result<::vela::alloc::vec::Vec<u8>> name = sys::net::hostname::hostname();
  VELA_IO_TRY(name);
  return Ok(ffi::OsString::from_encoded_bytes_unchecked(::std::move(*name)));
}

}  // namespace vela::std::net
