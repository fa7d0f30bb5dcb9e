/*
 * Keeps asking the C library for the name, growing one vector until the terminating NUL is seen
 * inside it.
 */
#include "vela/std/sys/net/hostname.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace vela::std::sys::net::hostname {

io::Result<::vela::alloc::vec::Vec<u8>> hostname() {
  long limit = ::sysconf(_SC_HOST_NAME_MAX);
  usize size = limit == -1 ? 256 : static_cast<usize>(limit) + 1;
  ::vela::alloc::vec::Vec<u8> buf;
  for (;;) {
    if (buf.try_reserve_exact(size).is_err())
      return Err(io::Error::from(io::ErrorKind::OutOfMemory));
    char* p = reinterpret_cast<char*>(buf.data());
    if (::gethostname(p, size) == 0) {
      usize len = ::strnlen(p, size);
      // With size 65, a 64-byte name gives len 64 and is accepted; len 65 means no NUL was found.
      if (len < size) {
        buf.set_len(len);
        return Ok(static_cast<::vela::alloc::vec::Vec<u8>&&>(buf));
      }
      // The name filled the whole buffer: it may have been cut short.
    } else {
      int e = errno;
      // Both codes are treated as a short buffer, so they lead to another round.
      if (e != ENAMETOOLONG && e != EINVAL) return Err(io::Error::from_raw_os_error(e));
    }
    size = size * 2 < 8 ? 8 : size * 2;
  }
}

}  // namespace vela::std::sys::net::hostname
