// The Unix process calls that belong to no type: the parent's pid.
#pragma once

#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::process {

// getppid(2): the pid of the process that started this one (or of the process that adopted
// it when that one has ended).
u32 parent_id();

}  // namespace vela::std::os::unix::process
