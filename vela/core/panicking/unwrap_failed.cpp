#include "vela/core/panicking/unwrap_failed.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/panicking/fmt_arg.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::option {

void unwrap_failed(const Location& loc) {
  core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
}

void expect_failed(Str message, const Location& loc) {
  // Formatted rather than passed as static text: the caller's message may not outlive the
  // unwind, so the payload takes its own copy.
  static constexpr Str pieces[] = {""};
  fmt::Argument args[] = {core::panicking::detail::arg<fmt::Display>(message)};
  core::panicking::panic_fmt(fmt::Arguments::new_v1(pieces, args), loc);
}

}  // namespace vela::core::option

namespace vela::core::result {

void unwrap_failed(Str message, const fmt::DynDebug& error, const Location& loc) {
  static constexpr Str pieces[] = {"", ": "};
  fmt::Argument args[] = {core::panicking::detail::arg<fmt::Display>(message),
                          core::panicking::detail::debug_arg(error)};
  core::panicking::panic_fmt(fmt::Arguments::new_v1(pieces, args), loc);
}

}  // namespace vela::core::result
