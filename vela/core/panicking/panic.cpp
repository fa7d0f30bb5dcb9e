/*
 * Turns each kind of core panic into fmt::Arguments plus a Location, wraps them in a PanicInfo and
 * hands that to vela_begin_unwind. Two funnels lead there: panic_fmt for panics that may unwind,
 * and panic_nounwind_fmt for those that may not. PanicInfo keeps pointers to the arguments and
 * location, so both must stay alive while the handler runs; they can sit in these stack frames
 * because the calls never return normally.
 */
#include "vela/core/panicking/panic.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panic/panic_info.h"
#include "vela/core/panicking/entry_points.h"
#include "vela/core/panicking/fmt_arg.h"

namespace vela::core::panicking {
namespace {

using detail::arg;
using fmt::Arguments;

// The result points at `msg` itself, not at a copy, so the Str object must outlive the returned
// Arguments.
fmt::Arguments static_message(const Str& msg) {
  return Arguments::new_const(Slice<Str>(&msg, 1));
}

// A handler that unwinds anyway, where unwinding was not allowed, ends here instead.
struct AbortIfUnwinding {
  AbortIfUnwinding() = default;
  AbortIfUnwinding(const AbortIfUnwinding&) = delete;
  AbortIfUnwinding& operator=(const AbortIfUnwinding&) = delete;
  ~AbortIfUnwinding() { panic_cannot_unwind(); }
};

}  // namespace

void panic_fmt(const fmt::Arguments& args, const Location& loc) {
  panic::PanicInfo info(args, loc, /*can_unwind=*/true, /*force_no_backtrace=*/false);
  __velac::vela_begin_unwind(info);
}

void panic(Str msg, const Location& loc) {
  panic_fmt(static_message(msg), loc);
}

void panic_nounwind_fmt(const fmt::Arguments& args, bool force_no_backtrace, const Location& loc) {
  // Constructed before the handler call so that an exception leaving it runs the destructor, which
  // raises a fresh non-unwinding panic instead of letting the unwind pass.
  AbortIfUnwinding guard;
  panic::PanicInfo info(args, loc, /*can_unwind=*/false, force_no_backtrace);
  __velac::vela_begin_unwind(info);
}

void panic_nounwind(Str msg, const Location& loc) {
  panic_nounwind_fmt(static_message(msg), false, loc);
}

void panic_nounwind_nobacktrace(Str msg, const Location& loc) {
  panic_nounwind_fmt(static_message(msg), true, loc);
}

void panic_cannot_unwind(const Location& loc) {
  panic_nounwind("panic in a function that cannot unwind", loc);
}

void panic_in_cleanup(const Location& loc) {
  panic_nounwind_nobacktrace("panic in a destructor during cleanup", loc);
}

void panic_bounds_check(usize index, usize len, const Location& loc) {
  static constexpr Str pieces[] = {"index out of bounds: the len is ", " but the index is "};
  // The length comes first, the reverse of the parameter order: index 5 with len 3 reads "the len
  // is 3 but the index is 5".
  fmt::Argument args[] = {arg<fmt::Display>(len), arg<fmt::Display>(index)};
  panic_fmt(Arguments::new_v1(pieces, args), loc);
}

void panic_null_pointer_dereference(const Location& loc) {
  panic_nounwind_fmt(static_message("null pointer dereference occurred"), false, loc);
}

namespace {
// "{:#x}" at argument `position`.
constexpr fmt::Placeholder alternate_hex(usize position) {
  // Both counts are implied, so no width or precision applies; the alternate flag adds the prefix,
  // making 31 print as 0x1f.
  return fmt::Placeholder{fmt::Count::implied(), fmt::Count::implied(), position,
                          fmt::flags::DEFAULT | fmt::flags::ALTERNATE};
}
}  // namespace

void panic_invalid_enum_construction(u128 value, const Location& loc) {
  static constexpr Str pieces[] = {"trying to construct an enum from an invalid value "};
  static constexpr fmt::Placeholder placeholders[] = {alternate_hex(0)};
  fmt::Argument args[] = {arg<fmt::LowerHex>(value)};
  panic_nounwind_fmt(Arguments::new_v1_formatted(pieces, args, placeholders), false, loc);
}

void panic_misaligned_pointer_dereference(u64 required, u64 found, const Location& loc) {
  static constexpr Str pieces[] = {"misaligned pointer dereference: address must be a multiple of ",
                                   " but is "};
  static constexpr fmt::Placeholder placeholders[] = {alternate_hex(0), alternate_hex(1)};
  fmt::Argument args[] = {arg<fmt::LowerHex>(required), arg<fmt::LowerHex>(found)};
  panic_nounwind_fmt(Arguments::new_v1_formatted(pieces, args, placeholders), false, loc);
}

void const_panic_fmt(const fmt::Arguments& args, const Location& loc) {
  // Arguments are not rendered: pieces "bad " and "!" panic with just "bad ".
  Slice<Str> pieces = args.pieces();
  panic(pieces.is_empty() ? Str() : pieces[0], loc);
}

}  // namespace vela::core::panicking
