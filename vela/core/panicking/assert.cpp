/*
 * Builds the message of a failed comparison from operands already erased to DynDebug, so every
 * instantiation of the assert_failed template shares this one body, then raises it through
 * panic_fmt.
 */
#include "vela/core/panicking/assert.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/panicking/fmt_arg.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::panicking {

void assert_failed_inner(AssertKind kind, const fmt::DynDebug& left, const fmt::DynDebug& right,
                         const fmt::Arguments* args, const Location& loc) {
  static constexpr Str ops[] = {"==", "!=", "matches"};
  // The enumerator value is the index, so ops must keep the order of AssertKind: Ne = 1 picks
  // "!=".
  Str op = ops[static_cast<u8>(kind)];
  if (args == nullptr) {
    static constexpr Str pieces[] = {"assertion `left ", " right` failed\n  left: ", "\n right: "};
    fmt::Argument argv[] = {detail::arg<fmt::Display>(op), detail::debug_arg(left),
                            detail::debug_arg(right)};
    panic_fmt(fmt::Arguments::new_v1(pieces, argv), loc);
  }
  // The user's message becomes the second argument, moving both operands one place along.
  static constexpr Str pieces[] = {"assertion `left ",
                                   " right` failed: ", "\n  left: ", "\n right: "};
  fmt::Argument argv[] = {detail::arg<fmt::Display>(op), detail::arg<fmt::Display>(*args),
                          detail::debug_arg(left), detail::debug_arg(right)};
  panic_fmt(fmt::Arguments::new_v1(pieces, argv), loc);
}

}  // namespace vela::core::panicking
