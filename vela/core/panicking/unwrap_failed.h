// The panics of `unwrap` and `expect` on Option and Result.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/panic/location.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"

namespace vela::core::option {
using panic::location::Location;
// "called `Option::unwrap()` on a `None` value"
[[noreturn]] void unwrap_failed(const Location& loc = Location::caller());
// The message itself. It is copied into the payload, so it need not be static.
[[noreturn]] void expect_failed(Str message, const Location& loc = Location::caller());
}  // namespace vela::core::option

namespace vela::core::result {
using panic::location::Location;
// "{message}: {error:?}"
[[noreturn]] void unwrap_failed(Str message, const fmt::DynDebug& error,
                                const Location& loc = Location::caller());
}  // namespace vela::core::result
