// The failure of an equality, inequality or pattern assertion, with both operands printed.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/panic/location.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::fmt {
struct Arguments;
}

namespace vela::core::panicking {

using panic::location::Location;

// 0 prints "==", 1 "!=", 2 "matches".
enum class AssertKind : u8 { Eq = 0, Ne = 1, Match = 2 };

namespace assert_matches_failed {
// The right operand of a failed pattern assertion: the pattern as it was written.
struct Pattern {
  Str text;
};
}  // namespace assert_matches_failed

// "assertion `left {op} right` failed\n  left: {left:?}\n right: {right:?}", with
// ": {args}" after "failed" when a message was given.
[[noreturn]] void assert_failed_inner(AssertKind kind, const fmt::DynDebug& left,
                                      const fmt::DynDebug& right, const fmt::Arguments* args,
                                      const Location& loc);

template <class T, class U>
[[noreturn]] void assert_failed(AssertKind kind, const T& left, const U& right,
                                const fmt::Arguments* args,
                                const Location& loc = Location::caller()) {
  assert_failed_inner(kind, fmt::DynDebug(left), fmt::DynDebug(right), args, loc);
}

}  // namespace vela::core::panicking

// Panics with "assertion failed: " and the condition as written when it does not hold.
#define VELA_ASSERT(...)                \
  ((__VA_ARGS__) ? static_cast<void>(0) \
                 : ::vela::core::panicking::panic("assertion failed: " #__VA_ARGS__))

namespace vela::core::fmt {
template <>
struct Debug<panicking::assert_matches_failed::Pattern> {
  static Result fmt(const panicking::assert_matches_failed::Pattern& p, Formatter& f) {
    return f.write_str(p.text);
  }
};
}  // namespace vela::core::fmt
