#include "vela/core/panic/location.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/str/debug.h"

namespace vela::core::fmt {
namespace {

// The decimal digits of `n`, written without padding: the form "{}" gives a number inside a
// fresh formatter.
Result write_decimal(Formatter& f, u32 n) {
  NumBuffer buf;
  return f.write_str(format_into(n, buf));
}

}  // namespace

Result Display<panic::location::Location>::fmt(const panic::location::Location& loc, Formatter& f) {
  VELA_FMT_TRY(f.write_str(loc.file));
  VELA_FMT_TRY(f.write_str(":"));
  VELA_FMT_TRY(write_decimal(f, loc.line));
  VELA_FMT_TRY(f.write_str(":"));
  return write_decimal(f, loc.col);
}

Result Debug<panic::location::Location>::fmt(const panic::location::Location& loc, Formatter& f) {
  return f.debug_struct_field3_finish("Location", "file", loc.file, "line", loc.line, "column",
                                      loc.col);
}

}  // namespace vela::core::fmt
