// std::net::hostname: the name of this machine, as the kernel holds it (gethostname).
#pragma once

#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"

namespace vela::std::net {

// The host name's bytes, which need not be UTF-8. Never blocks.
[[nodiscard]] io::Result<ffi::OsString> hostname();

}  // namespace vela::std::net
