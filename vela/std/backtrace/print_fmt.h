// The two print forms of a backtrace.
#pragma once

#include "vela/types.h"

namespace vela::std::backtrace {

// Short: names without hashes, file names shortened under the current directory, and (for a
// live backtrace) only the frames between the short-backtrace markers. Full: every frame, its
// instruction pointer, names with hashes and whole file names.
enum class PrintFmt : u8 { Short, Full };

}  // namespace vela::std::backtrace
