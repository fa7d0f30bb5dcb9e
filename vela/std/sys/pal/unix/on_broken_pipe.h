// Whether the program chose its SIGPIPE handling; child processes inherit the choice.
#pragma once

#include "vela/core/sync/atomic.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix {

extern Atomic<bool> ON_BROKEN_PIPE_FLAG_USED;

}  // namespace vela::std::sys::pal::unix
