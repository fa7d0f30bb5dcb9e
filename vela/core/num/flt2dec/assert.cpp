/*
 * Turns a failed invariant check or an out-of-range index into a library panic that carries the
 * location handed in by the caller.
 */
#include "vela/core/num/flt2dec/assert.h"

#include "vela/core/panicking/panic.h"

namespace vela::core::num::flt2dec::detail {

void assert_failed(const char* message, usize len, const Location& loc) {
  panicking::panic(Str(message, len), loc);
}

void index_out_of_bounds(usize index, usize len, const Location& loc) {
  panicking::panic_bounds_check(index, len, loc);
}

}  // namespace vela::core::num::flt2dec::detail
