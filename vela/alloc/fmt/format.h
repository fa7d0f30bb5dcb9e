// alloc::fmt::format: renders an Arguments value into a new String.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/arguments.h"

namespace vela::alloc::fmt {

// The rendered text: a copy of the text itself when it needs no formatting, otherwise
// `format_inner`.
string::String format(const core::fmt::Arguments& args);

// Renders `args` into a String pre-sized with `capacity_hint`. The String sink never fails, so
// an error can only come from a broken formatting function; it panics as an unwrap of the
// error would.
string::String format_inner(const core::fmt::Arguments& args);

}  // namespace vela::alloc::fmt
