// The error of every write and every formatting function, and the result type they return.
#pragma once

#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::core::fmt {

// A write failed or a formatting function gave up. It carries nothing: whoever receives it
// stops at once and hands it on unchanged.
struct Error {
  friend constexpr bool operator==(Error, Error) { return true; }
};

using Result = core::result::Result<Unit, Error>;

// The two values of Result, for the formatting functions to return.
constexpr Result ok() {
  return Result(core::result::Ok());
}
constexpr Result err() {
  return Result(core::result::Err(Error{}));
}

}  // namespace vela::core::fmt

// Propagates the error of a formatting step: evaluates `expr` (a fmt::Result) and returns the
// error from the enclosing function when it failed.
#define VELA_FMT_TRY(expr)                                                     \
  do {                                                                         \
    if (__builtin_expect((expr).is_err(), 0)) return ::vela::core::fmt::err(); \
  } while (0)
