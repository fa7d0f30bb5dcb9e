// Whether the program chose its SIGPIPE handling; child processes inherit the choice.
#pragma once

#include <atomic>

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix {

extern ::std::atomic<bool> ON_BROKEN_PIPE_FLAG_USED;

}  // namespace vela::std::sys::pal::unix
