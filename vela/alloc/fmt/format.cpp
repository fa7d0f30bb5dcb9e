#include "vela/alloc/fmt/format.h"

#include "vela/alloc/fmt/string_write.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/panicking/unwrap_failed.h"

namespace vela::alloc::fmt {

string::String format(const core::fmt::Arguments& args) {
  auto text = args.static_text();
  if (text.is_some()) return string::String::from(*text);
  return format_inner(args);
}

string::String format_inner(const core::fmt::Arguments& args) {
  // Reserving in place rather than through with_capacity saves moving the new string.
  string::String out;
  if (usize hint = args.capacity_hint()) out.reserve_exact(hint);
  string::StringWriter sink(out);
  if (core::fmt::write(sink, args).is_err()) {
    core::fmt::Error error;
    core::result::unwrap_failed(
        "a formatting trait implementation returned an error when the underlying stream did not",
        core::fmt::DynDebug(error));
  }
  return out;
}

}  // namespace vela::alloc::fmt
