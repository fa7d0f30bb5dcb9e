// Formatting for programs: compile-time checked format strings and the text forms of every
// type the library formats.
//
//   vela::String s = vela::format("{} + {} = {:>4}", a, b, a + b);
//   vela::write(sink, "{:#x}", n);
//   vela::panic("index {} out of range", i);
//
// The syntax and the compile errors are described in vela/core/fmt/front_end.h; where it
// differs from other C++ formatting libraries is in docs/FORMAT.md. A program's own type takes
// part by specializing the trait templates of vela/core/fmt/traits.h; the builders of
// vela/core/fmt/builders.h give its Debug form the library's shape. Printing to the standard
// streams is in vela/print.h.
#pragma once

#include "vela/alloc/collections/try_reserve_error.h"
#include "vela/alloc/fmt/front_end.h"
#include "vela/alloc/fmt/string_write.h"
#include "vela/alloc/string/cow_str.h"
#include "vela/alloc/string/from_utf16.h"
#include "vela/alloc/string/from_utf8.h"
#include "vela/core/alloc/layout.h"
#include "vela/core/ascii/escape_default.h"
#include "vela/core/char/case_mapping.h"
#include "vela/core/char/escape.h"
#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/num/conversion_errors.h"
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/error.h"
#include "vela/core/num/fmt_float.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/option/option_fmt.h"
#include "vela/core/panic/location.h"
#include "vela/core/panic/panic_info.h"
#include "vela/core/panicking/assert.h"
#include "vela/core/slice/debug.h"
#include "vela/core/slice/escape_ascii.h"
#include "vela/core/str/debug.h"
#include "vela/core/str/decode_utf16.h"
#include "vela/core/str/error.h"
#include "vela/core/str/escape.h"
#include "vela/std/panic/panic_hook_info.h"
