#include "vela/alloc/fmt/format.h"

#include "vela/alloc/fmt/string_write.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/panicking/unwrap_failed.h"

namespace vela::alloc::fmt {

namespace {

[[noreturn]] __attribute__((noinline)) void broken_formatting_function() {
  core::fmt::Error error;
  core::result::unwrap_failed(
      "a formatting trait implementation returned an error when the underlying stream did not",
      core::fmt::DynDebug(error));
}

// The body of format_inner, kept internal so that `format` reaches it without a call through
// the exported (and so interposable) entry point.
inline string::String render(const core::fmt::Arguments& args) {
  // Reserving in place rather than through with_capacity saves moving the new string.
  string::String out;
  string::StringWriter sink(out);
  auto pieces = args.pieces();
  auto argv = args.args();
  if (argv.len() == 1 && pieces.len() == 1 && pieces[0].is_empty() &&
      args.placeholders().is_none()) {
    // A lone placeholder with the default options, such as "{}": no literal text to write and
    // no size estimate to reserve, so the argument formats straight into the string.
    core::fmt::Formatter f(sink);
    if (argv[0].fmt(f).is_err()) broken_formatting_function();
    return out;
  }
  if (usize hint = args.capacity_hint()) out.reserve_exact(hint);
  if (core::fmt::write(sink, args).is_err()) broken_formatting_function();
  return out;
}

}  // namespace

string::String format(const core::fmt::Arguments& args) {
  auto text = args.static_text();
  if (text.is_some()) return string::String::from(*text);
  return render(args);
}

string::String format_inner(const core::fmt::Arguments& args) {
  return render(args);
}

}  // namespace vela::alloc::fmt
