// alloc::fmt::format: renders an Arguments value into a new String.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/arguments.h"

namespace vela::alloc::fmt {

// The rendered text: a copy of the text itself when it needs no formatting, otherwise
// `format_inner`.
string::String format(const core::fmt::Arguments& args);

// Renders `args` into a stack buffer and returns a String of exactly the text's length; a text
// longer than the buffer continues in a String reserved for the larger of what was written and
// an estimate from the pieces and the number of arguments. The sinks never fail, so an error can
// only come from a broken formatting function; it panics as an unwrap of the error would.
string::String format_inner(const core::fmt::Arguments& args);

}  // namespace vela::alloc::fmt
