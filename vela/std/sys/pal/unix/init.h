// Process start-up on Linux: standard descriptors and SIGPIPE.
#pragma once

#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix {

// Reopens closed descriptors 0, 1 and 2 on /dev/null; aborts silently when that fails.
void sanitize_standard_fds();
// Installs the SIGPIPE disposition for the runtime entry's `sigpipe` choice.
void reset_sigpipe(u8 sigpipe);

}  // namespace vela::std::sys::pal::unix
