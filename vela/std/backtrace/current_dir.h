// The current directory as the backtrace printers use it: read once per print, and an error
// only means that file names are not shortened.
#pragma once

#include "vela/core/option/option.h"
#include "vela/std/path/path.h"

namespace vela::std::backtrace {

[[nodiscard]] core::option::Option<path::PathBuf> current_dir();

}  // namespace vela::std::backtrace
