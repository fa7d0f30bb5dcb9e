// Process start-up on Linux: standard descriptors and SIGPIPE. The runtime entry decides what
// to do; these carry it out and report back.
#pragma once

#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix {

// Reopens closed descriptors 0, 1 and 2 on /dev/null; aborts silently when that fails.
void sanitize_standard_fds();
// The SIGPIPE dispositions the runtime entry installs.
enum class SigpipeHandler : u8 { Ignore, Default };
// Installs `handler` for SIGPIPE with signal(); false when signal fails (SIG_ERR).
[[nodiscard]] bool set_sigpipe_handler(SigpipeHandler handler);

}  // namespace vela::std::sys::pal::unix
