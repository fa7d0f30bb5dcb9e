// The backtrace style of panic reports: chosen once from VELA_BACKTRACE, or set at run time.
#pragma once

#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::std::panic {

enum class BacktraceStyle : u8 { Short = 0, Full = 1, Off = 2 };

// The style for panic reports. The first call decides from VELA_BACKTRACE (unset: off; "full":
// full; "0": off; anything else: short) and caches the answer for the process.
[[nodiscard]] core::option::Option<BacktraceStyle> get_backtrace_style();
// Overrides the environment for the rest of the process.
void set_backtrace_style(BacktraceStyle style);

}  // namespace vela::std::panic
