// The machine's host name, as gethostname reports it.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

namespace vela::std::sys::net::hostname {

// gethostname into a buffer of sysconf(_SC_HOST_NAME_MAX) + 1 bytes (256 when the limit is
// unknown), doubled (at least to 8) while the name does not fit with room for its NUL; the
// name's bytes without the NUL. A buffer that cannot be had is OutOfMemory; any other
// failure of gethostname is its OS error. Never blocks.
[[nodiscard]] io::Result<::vela::alloc::vec::Vec<u8>> hostname();

}  // namespace vela::std::sys::net::hostname
