// Invariant checks of the float conversion code.
//
// The digit generators and the big integer guard invariants that every valid
// float meets. A broken invariant is a bug in the caller, so it panics with the
// text of the failed condition, like every assertion of the library.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/types.h"

namespace vela::core::num::flt2dec::detail {

// Panics with `message` ("assertion failed: <condition>").
[[noreturn]] void assert_failed(const char* message, usize len, const Location& loc);

// Panics with the library's index-out-of-bounds message.
[[noreturn]] void index_out_of_bounds(usize index, usize len, const Location& loc);

// Returns `index` after checking it against `len`.
inline usize checked_index(usize index, usize len, const Location& loc = Location::caller()) {
  if (__builtin_expect(index >= len, 0)) index_out_of_bounds(index, len, loc);
  return index;
}

}  // namespace vela::core::num::flt2dec::detail

#define VELA_FLT_ASSERT(cond, text)                                                            \
  do {                                                                                         \
    if (__builtin_expect(!(cond), 0)) {                                                        \
      ::vela::core::num::flt2dec::detail::assert_failed("assertion failed: " text,             \
                                                        sizeof("assertion failed: " text) - 1, \
                                                        ::vela::Location::caller());           \
    }                                                                                          \
  } while (0)
