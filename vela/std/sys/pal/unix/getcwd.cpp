// getcwd with a growing buffer.

#include "vela/std/sys/pal/unix/getcwd.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vela::std::sys::pal::unix::os {

io::Result<::vela::std::path::PathBuf> getcwd() {
  ::vela::alloc::vec::Vec<u8> buf = ::vela::alloc::vec::Vec<u8>::with_capacity(512);
  for (;;) {
    // Fetched anew each round, because growing the vector may move its storage.
    char* p = reinterpret_cast<char*>(buf.data());
    if (::getcwd(p, buf.capacity()) != nullptr) {
      buf.set_len(::std::strlen(p));
      buf.shrink_to_fit();
      return Ok(::vela::std::path::PathBuf::from(
          ::vela::std::ffi::OsString::from_encoded_bytes_unchecked(::std::move(buf))));
    }
    // Taken straight after the failed call, before another call can overwrite errno.
    io::Error e = io::Error::last_os_error();
    Option<io::error::RawOsError> code = e.raw_os_error();
    if (code.is_none() || *code != ERANGE) return Err(::std::move(e));
    // The length is still 0 here, so reserving just the present capacity would change nothing and
    // the loop would never end.
    buf.reserve(buf.capacity() + 1);
  }
}

}  // namespace vela::std::sys::pal::unix::os
