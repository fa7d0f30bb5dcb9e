// C++ names through the C++ runtime's demangler (abi::__cxa_demangle).
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"

namespace vela::std::sys::backtrace {

// The demangled form of a C++ symbol name ("_Z..."), or none when the runtime refuses it.
[[nodiscard]] core::option::Option<::vela::alloc::string::String> cxx_demangle(Str mangled);

}  // namespace vela::std::sys::backtrace
