/*
 * Compiles `from_ascii_radix` once for each listed integer type and its NonZero form, and holds
 * the out-of-line panics that the radix checks in the headers call. Both panic functions are
 * reached with a radix outside 2 to 36 and do not return, so the inlined parsing code carries just
 * a comparison and a call.
 */
#include "vela/core/num/from_ascii.h"

#include <type_traits>

#include "vela/core/fmt/arguments.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/num/int_types.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::num {

// The instances of every parsing type, exported for callers that do not inline them.
#define VELA_PARSE_INSTANCES(T)                                                                    \
  template core::result::Result<T, ParseIntError> from_ascii_radix<T>(Slice<u8>, u32);             \
  template core::result::Result<NonZero<T>, ParseIntError> from_ascii_radix<NonZero<T>>(Slice<u8>, \
                                                                                        u32);
VELA_FOR_EACH_INTEGER(VELA_PARSE_INSTANCES)
#undef VELA_PARSE_INSTANCES

void from_ascii_radix_panic(u32 radix) {
  static constexpr Str pieces[] = {
      "from_ascii_radix: radix must lie in the range `[2, 36]` - found "};
  // The argument carries the address of the local `radix` as an untyped pointer. The cast in the
  // lambda must name the same type, and the message has to be formatted while this frame is alive.
  core::fmt::Argument args[] = {
      core::fmt::Argument(&radix, [](const void* p, core::fmt::Formatter& f) {
        return core::fmt::Display<u32>::fmt(*static_cast<const u32*>(p), f);
      })};
  core::panicking::panic_fmt(core::fmt::Arguments::new_v1(pieces, args));
}

}  // namespace vela::core::num

namespace vela::core::char_ {

void to_digit_radix_panic() {
  core::panicking::panic("to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive");
}

}  // namespace vela::core::char_
