// The core panic entry points that the rest of the library and compiled code raise panics
// through. None returns.
//
// Each takes the Location of its caller by default, so a panic reports where it was raised.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::fmt {
struct Arguments;
}

namespace vela::core::panicking {

using panic::location::Location;

// An unwinding panic whose message is the text `msg`, which must outlive the panic (a literal
// or other static text: the payload refers to it rather than copying it).
[[noreturn]] void panic(Str msg, const Location& loc = Location::caller());
// An unwinding panic whose message is rendered from `args`.
[[noreturn]] void panic_fmt(const fmt::Arguments& args, const Location& loc = Location::caller());
// A panic that never unwinds: the report is printed and the process aborts.
[[noreturn]] void panic_nounwind(Str msg, const Location& loc = Location::caller());
[[noreturn]] void panic_nounwind_fmt(const fmt::Arguments& args, bool force_no_backtrace,
                                     const Location& loc = Location::caller());
// panic_nounwind without a backtrace in the report.
[[noreturn]] void panic_nounwind_nobacktrace(Str msg, const Location& loc = Location::caller());
// "panic in a function that cannot unwind": an unwind reached a frame that must not unwind.
[[noreturn]] void panic_cannot_unwind(const Location& loc = Location::caller());
// "panic in a destructor during cleanup", without a backtrace.
[[noreturn]] void panic_in_cleanup(const Location& loc = Location::caller());
// "index out of bounds: the len is {len} but the index is {index}".
[[noreturn]] void panic_bounds_check(usize index, usize len,
                                     const Location& loc = Location::caller());

// Checks inserted by compiled code; they never unwind.
// "null pointer dereference occurred"
[[noreturn]] void panic_null_pointer_dereference(const Location& loc = Location::caller());
// "trying to construct an enum from an invalid value {value:#x}"
[[noreturn]] void panic_invalid_enum_construction(u128 value,
                                                  const Location& loc = Location::caller());
// "misaligned pointer dereference: address must be a multiple of {required:#x} but is
// {found:#x}"
[[noreturn]] void panic_misaligned_pointer_dereference(u64 required, u64 found,
                                                       const Location& loc = Location::caller());

// Panics with the first literal piece of `args` (or the empty text) as the message.
[[noreturn]] void const_panic_fmt(const fmt::Arguments& args,
                                  const Location& loc = Location::caller());

}  // namespace vela::core::panicking
