// The text sink of panic reports: descriptor 2 written raw. Reports are rendered through the
// fatal-path stack buffer of vela/core/fmt/fixed_buffer.h.
#pragma once

#include "vela/core/fmt/fixed_buffer.h"
#include "vela/core/fmt/write.h"
#include "vela/core/str/str.h"
#include "vela/std/rt/rtabort.h"
#include "vela/types.h"

namespace vela::std::panicking::report {

using core::fmt::write_buffered;
using rt::RawStderr;

// The calling thread's operating-system id.
u64 os_thread_id();

}  // namespace vela::std::panicking::report
